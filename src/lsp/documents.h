// The open documents: their text as the client last sent it, and the
// conversion between the client's positions (line and character, the
// character counted in the negotiated encoding's units) and byte offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

// How a position's character is counted: UTF-16 code units unless the
// client offers another.
enum class encoding { utf8, utf16, utf32 };

struct position {
	std::int64_t line, character;
};

struct game_index;

struct document {
	std::string text;
	std::int64_t version = 0;
	encoding counting = encoding::utf16;     // the session's, as it was opened
	std::vector<std::size_t> line_starts;    // byte offset of each line; lines end at LF, CR LF or CR
	std::shared_ptr<const game_index> index; // what the text says, read after each change
};

// A session's state, from its "initialize" to its "exit": what the
// client negotiated and the documents it has open.
struct session {
	bool initialized = false, shut_down = false, exited = false;
	encoding counting = encoding::utf16;
	std::map<std::string, document> documents; // by URI
};

void index_lines(document &d);

// A position past the end of its line stands at the line's end (before a
// "\r\n"), one past the last line at the text's end.
std::size_t offset_of(const document &d, position p);
position position_of(const document &d, std::size_t offset);

// A line's bytes without its end; empty past the last line.
std::string_view line_text(const document &d, std::size_t line);
// The byte offset of a line's character chars.
std::size_t char_offset(std::string_view line, std::int64_t chars);
// The units of the encoding that the line's first chars characters take
// (a UTF-8 sequence is one character).
std::int64_t char_units(const document &d, std::size_t line, std::int64_t chars);

// The units of the document's encoding that the bytes of s take.
std::int64_t units(const document &d, std::string_view s);

// Replaces the bytes from start to end (byte offsets) and indexes again.
void replace(document &d, std::size_t start, std::size_t end, std::string_view with);

}
