// The lines of a source, found again after the parse: an exit's or a
// code's line keeps only its number, as a long source holds millions of
// them and few are ever shown; their fields are read off the line when
// a message or the editor asks for them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace builder {

// Where the line that starts at from ends: at its CR or LF, or at the
// text's end. A line ends in LF, CR LF or a lone CR.
std::size_t line_end(std::string_view text, std::size_t from);
// The first of eight bytes in memory order that is not zero, in a word
// that holds one: where a scan sixteen bytes at a time stops.
inline std::size_t first_set_byte(std::uint64_t bytes)
{
	if constexpr (std::endian::native == std::endian::little)
		return static_cast<std::size_t>(std::countr_zero(bytes)) / 8;
	return static_cast<std::size_t>(std::countl_zero(bytes)) / 8;
}

// Where the next line starts after a line that ends at end.
std::size_t next_line(std::string_view text, std::size_t end);

// Takes the next blank-separated field off rest; an empty field at its
// end. Inline, as every line of a source is read a field at a time.
[[gnu::always_inline]] inline std::string_view next_field(std::string_view &rest)
{
	const char *at = rest.data(), *end = at + rest.size();
	while (at != end && (*at == ' ' || *at == '\t'))
		at++;
	const char *start = at;
	// Most characters of a field lie above the blank.
	while (at != end && (static_cast<unsigned char>(*at) > ' ' || (*at != ' ' && *at != '\t')))
		at++;
	rest = std::string_view(at, static_cast<std::size_t>(end - at));
	return std::string_view(start, static_cast<std::size_t>(at - start));
}

// Where every so many lines start, from line 1: a line is found from the
// mark before it, never from the text's start.
inline constexpr int lines_per_mark = 256;

struct SourceLines {
	std::string_view text;          // the source as parsed, which must outlive the lines asked of it
	std::vector<std::size_t> marks; // the offset of line 1, 1 + lines_per_mark, ...
};

// A walk through the lines: lines asked for in order cost the lines
// between them.
struct LineCursor {
	const SourceLines *lines;
	int line = 0; // the line at at, 0 before the first
	std::size_t at = 0;
	std::size_t end = 0; // where the line at at ends, so that the next starts without reading it again
};

// The bytes of a line without its end; empty past the text's end.
std::string_view line_text(LineCursor &c, int line);

}
