// The server's loop: one message at a time, each answered before the next
// is read, so that every reply and diagnostic is for the text as it then
// stands. A fault in one message is answered and forgotten.
#include "lsp.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "../writer/output.h"
#include "documents.h"
#include "handlers.h"

namespace lsp {

namespace {

json initialize(session &s, const json &params)
{
	if (s.initialized)
		throw rpc_error{invalid_request, "the server is initialized already"};
	// The client names the encodings it can count in; UTF-8 costs least,
	// UTF-16 is what every client knows.
	s.counting = encoding::utf16;
	const json *offered = nullptr;
	if (params.contains("capabilities") && params["capabilities"].contains("general"))
		if (const json &g = params["capabilities"]["general"]; g.is_object() && g.contains("positionEncodings"))
			offered = &g["positionEncodings"];
	if (offered != nullptr && offered->is_array()) {
		for (const json &e : *offered)
			if (e == "utf-8")
				s.counting = encoding::utf8;
		for (const json &e : *offered)
			if (e == "utf-32" && s.counting == encoding::utf16)
				s.counting = encoding::utf32;
	}
	s.initialized = true;
	constexpr const char *names[] = {"utf-8", "utf-16", "utf-32"};
	json caps = capabilities();
	caps["positionEncoding"] = names[static_cast<int>(s.counting)];
	return {{"capabilities", caps}, {"serverInfo", {{"name", "morvel"}, {"version", "1.0"}}}};
}

json initialized(session &, const json &)
{
	return nullptr;
}

json shutdown(session &s, const json &)
{
	s.shut_down = true;
	return nullptr;
}

json exit_server(session &s, const json &)
{
	s.exited = true;
	return nullptr;
}

// Notifications the server has no use for, answered by nothing.
json ignored(session &, const json &)
{
	return nullptr;
}

struct method_row {
	std::string_view name;
	json (*handle)(session &s, const json &params);
	bool any_time; // also before "initialize" and after "shutdown"
};

// clang-format off
constexpr method_row methods[] = {
	{"initialize",                       initialize,       true},
	{"initialized",                      initialized,      false},
	{"shutdown",                         shutdown,         false},
	{"exit",                             exit_server,      true},
	{"textDocument/didOpen",             did_open,         false},
	{"textDocument/didChange",           did_change,       false},
	{"textDocument/didClose",            did_close,        false},
	{"textDocument/didSave",             ignored,          false},
	{"textDocument/hover",               hover,            false},
	{"textDocument/definition",          definition,       false},
	{"textDocument/references",          references,       false},
	{"textDocument/documentSymbol",      document_symbols, false},
	{"textDocument/completion",          completion,       false},
	{"textDocument/prepareRename",       prepare_rename,   false},
	{"textDocument/rename",              rename,           false},
	{"textDocument/foldingRange",        folding_ranges,   false},
	{"textDocument/inlayHint",           inlay_hints,      false},
	{"textDocument/codeAction",          code_actions,     false},
	{"workspace/didChangeConfiguration", ignored,          false},
};
// clang-format on

const method_row *find_method(std::string_view name)
{
	for (const method_row &m : methods)
		if (m.name == name)
			return &m;
	return nullptr;
}

void send_error(const json &id, error_code code, const std::string &message)
{
	send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

bool valid_id(const json &id)
{
	return id.is_string() || id.is_number_integer();
}

// One message, whole: a request gets exactly one answer, a notification
// none, and a client's answer to the server (it asks nothing) is dropped.
void handle(session &s, const std::string &body)
{
	json message = json::parse(body, nullptr, false);
	if (message.is_discarded()) {
		send_error(nullptr, parse_error, "the message is not JSON");
		return;
	}
	if (!message.is_object()) {
		send_error(nullptr, invalid_request, "a message is one JSON object");
		return;
	}
	bool has_id = message.contains("id");
	json id = has_id && valid_id(message["id"]) ? message["id"] : json(nullptr);
	auto method = message.find("method");
	if (method == message.end() && has_id && (message.contains("result") || message.contains("error")))
		return;
	if (message.value("jsonrpc", json()) != "2.0" || method == message.end() || !method->is_string() ||
	    (has_id && !valid_id(message["id"]))) {
		if (has_id || method == message.end())
			send_error(id, invalid_request, "not a JSON-RPC 2.0 request or notification");
		return;
	}
	const std::string &name = method->get_ref<const std::string &>();
	json params = message.value("params", json::object());
	if (params.is_null()) // as some clients send for a method without params
		params = json::object();
	const method_row *m = find_method(name);
	if (m == nullptr) {
		// Notifications the server does not know, "$/" ones above all, are
		// passed over as the protocol asks.
		if (has_id)
			send_error(id, method_not_found, "no method " + name);
		return;
	}
	if (!m->any_time && (!s.initialized || s.shut_down)) {
		if (has_id)
			send_error(id, s.shut_down ? invalid_request : server_not_initialized,
			           s.shut_down ? "the server is shutting down" : "the server is not initialized");
		return;
	}
	try {
		if (!params.is_object() && !params.is_array())
			throw rpc_error{invalid_params, "params must be an object"};
		json result = m->handle(s, params);
		if (has_id)
			send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
	} catch (const rpc_error &e) {
		if (has_id)
			send_error(id, e.code, e.message);
	} catch (const json::exception &e) {
		if (has_id)
			send_error(id, invalid_params, std::string("invalid params: ") + e.what());
	}
}

}

void send(const json &message)
{
	if (!write_frame(message.dump(-1, ' ', false, json::error_handler_t::replace)))
		end_run(1);
}

void notify(const char *method, json params)
{
	send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

}

int serve_lsp(lsp::stream_in &in)
{
	using namespace lsp;
	session s;
	std::string body, why;
	while (!s.exited) {
		frame f = read_frame(in, body, why);
		if (f == frame::ended)
			break;
		if (f == frame::message)
			handle(s, body);
		else
			send_error(nullptr, f == frame::too_large ? invalid_request : parse_error, why);
	}
	return s.shut_down ? 0 : 1;
}

namespace {

std::size_t read_stdin(void *, char *into, std::size_t most)
{
	for (;;) {
		ssize_t n = ::read(0, into, most);
		if (n >= 0)
			return static_cast<std::size_t>(n);
		if (errno != EINTR)
			return 0;
	}
}

}

int serve_lsp()
{
	lsp::stream_in in{read_stdin, nullptr, {}, 0, false, false};
	return serve_lsp(in);
}
