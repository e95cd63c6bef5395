// Keeping the documents as the client edits them: whole texts on open,
// whole or ranged changes after, and fresh diagnostics after each.
#include "analysis.h"
#include "documents.h"
#include "handlers.h"

namespace lsp {

namespace {

position read_position(const json &p)
{
	return {p.at("line").get<std::int64_t>(), p.at("character").get<std::int64_t>()};
}

}

const std::string &uri_of(const json &params)
{
	return params.at("textDocument").at("uri").get_ref<const std::string &>();
}

document &open_document(session &s, const json &params)
{
	auto found = s.documents.find(uri_of(params));
	if (found == s.documents.end())
		throw rpc_error{request_failed, "the document is not open"};
	return found->second;
}

std::size_t offset_at(const document &d, const json &params)
{
	return offset_of(d, read_position(params.at("position")));
}

json did_open(session &s, const json &params)
{
	const json &item = params.at("textDocument");
	document d;
	d.text = item.at("text").get<std::string>();
	d.version = item.value("version", std::int64_t{0});
	d.counting = s.counting;
	index_lines(d);
	document &kept = s.documents[uri_of(params)] = std::move(d);
	publish_diagnostics(uri_of(params), kept);
	return nullptr;
}

// Each change applies to the text the one before it left; one without a
// range replaces the whole text.
json did_change(session &s, const json &params)
{
	document &open = open_document(s, params);
	document d = open; // a faulty change leaves the text as it was
	for (const json &change : params.at("contentChanges")) {
		const std::string &with = change.at("text").get_ref<const std::string &>();
		if (!change.contains("range")) {
			d.text = with;
			index_lines(d);
			continue;
		}
		const json &range = change.at("range");
		replace(d, offset_of(d, read_position(range.at("start"))), offset_of(d, read_position(range.at("end"))),
		        with);
	}
	d.version = params.at("textDocument").value("version", d.version);
	open = std::move(d);
	publish_diagnostics(uri_of(params), open);
	return nullptr;
}

// A closed document's diagnostics go with it.
json did_close(session &s, const json &params)
{
	std::string uri = uri_of(params);
	s.documents.erase(uri);
	notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
	return nullptr;
}

}
