#include "source_lines.h"

#include <cstdint>
#include <cstring>

namespace builder {

// Sixteen bytes at a time, the first line end among them found at once:
// a text's line can be most of a long source, and most lines are shorter.
std::size_t line_end(std::string_view text, std::size_t from)
{
	typedef std::uint8_t sixteen_bytes __attribute__((vector_size(16)));
	std::size_t k = from;
	for (; k + 16 <= text.size(); k += 16) {
		sixteen_bytes v;
		std::memcpy(&v, text.data() + k, 16);
		auto ends = (v == '\n') | (v == '\r');
		std::uint64_t halves[2];
		std::memcpy(halves, &ends, 16);
		for (int h = 0; h < 2; h++)
			if (halves[h] != 0)
				return k + 8 * static_cast<std::size_t>(h) + first_set_byte(halves[h]);
	}
	while (k < text.size() && text[k] != '\n' && text[k] != '\r')
		k++;
	return k;
}

std::size_t next_line(std::string_view text, std::size_t end)
{
	if (end >= text.size())
		return text.size();
	if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
		return end + 2;
	return end + 1;
}

std::string_view line_text(LineCursor &c, int line)
{
	const SourceLines &l = *c.lines;
	std::size_t mark = line > 0 ? static_cast<std::size_t>(line - 1) / lines_per_mark : 0;
	if (line <= 0 || mark >= l.marks.size())
		return {};
	// From the line's mark unless the cursor stands between it and the line.
	int marked = static_cast<int>(mark) * lines_per_mark + 1;
	if (c.line < marked || c.line > line) {
		c.line = marked;
		c.at = l.marks[mark];
		c.end = line_end(l.text, c.at);
	}
	for (; c.line < line && c.at < l.text.size(); c.line++) {
		c.at = next_line(l.text, c.end);
		c.end = line_end(l.text, c.at);
	}
	if (c.line < line || c.at >= l.text.size())
		return {};
	return l.text.substr(c.at, c.end - c.at);
}

}
