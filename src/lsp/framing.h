// The protocol's framing: each message is a header block of "Name: value"
// lines ended by an empty line, then a body of Content-Length bytes. The
// reader takes its bytes from any source, bounds everything it holds and
// finds the next header again after a bad one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lsp {

constexpr std::size_t max_body = std::size_t{64} << 20; // larger bodies are refused unread
constexpr std::size_t max_header = 8192;                // a header block is a line or two

struct stream_in {
	// Reads at most most bytes into into; 0 at the end of the input.
	std::size_t (*read)(void *context, char *into, std::size_t most);
	void *context;
	std::string pending;        // read, not yet taken
	std::uint64_t skipping = 0; // bytes of a refused body still to pass over
	bool resync = false;        // after a bad header: what precedes the next one goes unreported
	bool ended = false;
};

enum class frame { message, ended, bad_header, too_large };

// The next message's body; for a bad header or a refused body, why says
// what was wrong, and the next call goes on after it.
frame read_frame(stream_in &in, std::string &body, std::string &why);

// Writes one message, header and body, to standard output and sends it at
// once; false if it could not be written.
bool write_frame(const std::string &body);

}
