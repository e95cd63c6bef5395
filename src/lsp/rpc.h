// JSON-RPC 2.0 as the server speaks it: the errors a request can end in
// and the messages it sends on its own.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace lsp {

using nlohmann::json;

// The protocol's error codes.
enum error_code : std::int32_t {
	parse_error = -32700,
	invalid_request = -32600,
	method_not_found = -32601,
	invalid_params = -32602,
	internal_error = -32603,
	server_not_initialized = -32002,
	request_failed = -32803,
};

// Thrown by a handler to answer its request with an error.
struct rpc_error {
	error_code code;
	std::string message;
};

// Sends a message; the text of a document in it may be any bytes, and
// whatever is not UTF-8 goes out as U+FFFD.
void send(const json &message);
void notify(const char *method, json params);

}
