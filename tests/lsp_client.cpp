/*
 * Runs morvel with --lsp as a child process and talks to it over two pipes, each JSON-RPC message
 * framed by a Content-Length header. Bytes read gather in one buffer, from which messages are cut
 * one at a time. Messages that arrive while another is awaited are put aside in notes, where a
 * later wait for diagnostics finds them. Finishing closes the server's input, so nothing can be
 * sent after it.
 */
#include "lsp_client.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "../fuzz/seed.h"
#include "support.h"

lsp_client::lsp_client()
{
	// Close-on-exec keeps this side's ends out of the started program: a copy of in[1] there would
	// stop its input from ever ending.
	int in[2], out[2];
	if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
		throw std::runtime_error("cannot make pipes");
	// A write to a server that has exited then fails with an error, which write_raw throws,
	// instead of killing the test process.
	signal(SIGPIPE, SIG_IGN);
	Launch l;
	l.args = {"--lsp"};
	l.ignore_sigpipe = true;
	l.in = in[0];
	l.out = out[1];
	pid = spawn_morvel(l);
	close(in[0]);
	// While this copy of the write end stayed open, reading could never reach the end of the
	// server's output.
	close(out[1]);
	to = in[1];
	from = out[0];
}

lsp_client::~lsp_client()
{
	if (to >= 0)
		close(to);
	if (from >= 0)
		close(from);
	// After finish the pid is -1, which kill would take as every process it may signal.
	if (pid > 0) {
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
	}
	seed::keep_bytes(builder::Bytes{seed::lsp_bit} + builder::Bytes(sent.begin(), sent.end()));
}

void lsp_client::write_raw(const std::string &bytes)
{
	sent += bytes;
	for (std::size_t done = 0; done < bytes.size();) {
		ssize_t n = write(to, bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			throw std::runtime_error("the server does not read");
		done += static_cast<std::size_t>(n);
	}
}

void lsp_client::send(const json &message)
{
	std::string body = message.dump();
	write_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

namespace {

// More bytes from the server, within a generous time; false at its end.
bool more(lsp_client &c)
{
	pollfd p{c.from, POLLIN, 0};
	// A timeout of 60 seconds or a failed poll counts as the end too.
	if (poll(&p, 1, 60000) <= 0)
		return false;
	char bytes[65536];
	ssize_t n = read(c.from, bytes, sizeof bytes);
	if (n <= 0)
		return false;
	c.unread.append(bytes, static_cast<std::size_t>(n));
	return true;
}

}

json lsp_client::receive()
{
	std::size_t end;
	while ((end = unread.find("\r\n\r\n")) == std::string::npos)
		if (!more(*this)) {
			EXPECT_EQ(unread, "") << "the server wrote something but a message";
			return json();
		}
	const std::string prefix = "Content-Length: ";
	if (!unread.starts_with(prefix) || unread.find("\r\n") != end) {
		ADD_FAILURE() << "not a header of one Content-Length line: " << unread.substr(0, end);
		return json();
	}
	std::size_t length = std::stoul(unread.substr(prefix.size(), end - prefix.size()));
	// The 4 is the blank line's "\r\n\r\n". For a 7-byte body the header is 17 characters, so the
	// body starts at 21 and the message ends at 28; bytes beyond that stay for the next call.
	while (unread.size() < end + 4 + length)
		if (!more(*this)) {
			ADD_FAILURE() << "the server's output ends inside a message";
			return json();
		}
	std::string body = unread.substr(end + 4, length);
	unread.erase(0, end + 4 + length);
	json message = json::parse(body, nullptr, false);
	EXPECT_FALSE(message.is_discarded()) << "not JSON: " << body;
	EXPECT_EQ(message.value("jsonrpc", ""), "2.0") << body;
	return message.is_discarded() ? json() : message;
}

json lsp_client::request(const std::string &method, const json &params)
{
	int id = next_id++;
	send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
	for (;;) {
		json m = receive();
		if (m.is_null())
			return json();
		if (m.contains("id") && m["id"] == id)
			return m;
		EXPECT_TRUE(m.contains("method")) << "an answer to no request of this client: " << m;
		notes.push_back(m);
	}
}

void lsp_client::notify(const std::string &method, const json &params)
{
	send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

json lsp_client::initialize(const json &capabilities)
{
	json answer =
		request("initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", capabilities}});
	notify("initialized", json::object());
	return answer;
}

json lsp_client::diagnostics(const std::string &uri)
{
	for (std::size_t k = 0;; k++) {
		for (; k < notes.size(); k++)
			if (notes[k].value("method", "") == "textDocument/publishDiagnostics" &&
			    notes[k]["params"]["uri"] == uri) {
				json d = notes[k]["params"];
				notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(k));
				return d;
			}
		json m = receive();
		if (m.is_null())
			return json();
		notes.push_back(m);
		// The new note is checked just below, so the loop's k++ steps past it and no note is
		// looked at twice.
		k = notes.size() - 1;
		if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri) {
			notes.pop_back();
			return m["params"];
		}
	}
}

int lsp_client::finish()
{
	close(to);
	to = -1;
	// Output is drained before the wait, since a server blocked on a full pipe could not exit.
	while (more(*this)) {
	}
	EXPECT_EQ(unread, "") << "the server wrote more";
	int status = 0;
	waitpid(pid, &status, 0);
	pid = -1;
	// Death by a signal is told apart as 128 plus its number, so SIGKILL gives 137.
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

json text_document(const std::string &uri)
{
	return {{"textDocument", {{"uri", uri}}}};
}

json at(const std::string &uri, int line, int character)
{
	return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}
