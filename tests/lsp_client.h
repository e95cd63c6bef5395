// A client of morvel --lsp for the tests: it starts the real binary with
// pipes on both ends, frames and reads messages with its own code, and
// keeps what the server sent besides the answers it waits for.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using nlohmann::json;

struct lsp_client {
	pid_t pid = -1;
	int to = -1, from = -1;
	std::string unread;      // bytes from the server not yet taken
	std::string sent;        // everything written, kept as a fuzz seed
	std::vector<json> notes; // the server's notifications, in order
	int next_id = 1;

	lsp_client();
	~lsp_client();
	lsp_client(const lsp_client &) = delete;
	lsp_client &operator=(const lsp_client &) = delete;

	void write_raw(const std::string &bytes);
	void send(const json &message);
	// The next message from the server; a null json when it ends its output
	// or sends anything but a well-framed JSON message (the test fails).
	json receive();
	// A request by method, and the answer to it; notifications on the way
	// are kept in notes.
	json request(const std::string &method, const json &params);
	void notify(const std::string &method, const json &params);
	// initialize with these capabilities, then initialized.
	json initialize(const json &capabilities = json::object());
	// The diagnostics the server publishes next for uri.
	json diagnostics(const std::string &uri);
	// Closes the server's input and returns its exit status; what it wrote
	// after the last message taken must be nothing.
	int finish();
};

json text_document(const std::string &uri);
json at(const std::string &uri, int line, int character);
