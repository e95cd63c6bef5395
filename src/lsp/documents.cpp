/*
 * Converts between byte offsets in a document's text and the client's line and character pairs.
 * Both directions rely on line_starts, so index_lines must run after the text changes and before a
 * position is converted; replace does this itself. Within a line, the bytes are walked one UTF-8
 * sequence at a time, adding what each lead byte costs in the document's encoding.
 */
#include "documents.h"

#include <algorithm>

namespace lsp {

namespace {

// The length of the UTF-8 sequence that starts with byte b; a stray
// continuation byte counts alone, as one character.
std::size_t sequence_length(unsigned char b)
{
	return b < 0xc0 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
}

std::int64_t units_of(encoding counting, unsigned char lead)
{
	if (counting == encoding::utf8)
		return static_cast<std::int64_t>(sequence_length(lead));
	// Characters past U+FFFF take a surrogate pair in UTF-16, and their lead bytes start at 0xf0.
	return counting == encoding::utf16 && lead >= 0xf0 ? 2 : 1;
}

}

std::string_view line_text(const document &d, std::size_t line)
{
	if (line >= d.line_starts.size())
		return {};
	std::size_t start = d.line_starts[line];
	// One less than the next start drops the LF or lone CR; a CR LF still has its CR, taken off
	// below.
	std::size_t end = line + 1 < d.line_starts.size() ? d.line_starts[line + 1] - 1 : d.text.size();
	if (end > start && d.text[end - 1] == '\r')
		end--;
	return std::string_view(d.text).substr(start, end - start);
}

std::size_t char_offset(std::string_view line, std::int64_t chars)
{
	std::size_t k = 0;
	for (; chars > 0 && k < line.size(); chars--)
		k = std::min(line.size(), k + sequence_length(static_cast<unsigned char>(line[k])));
	return k;
}

std::int64_t char_units(const document &d, std::size_t line, std::int64_t chars)
{
	std::string_view text = line_text(d, line);
	return units(d, text.substr(0, char_offset(text, chars)));
}

void index_lines(document &d)
{
	// LF, CR LF and a lone CR each end a line, as the protocol counts them.
	d.line_starts.assign(1, 0);
	for (std::size_t at = d.text.find_first_of("\r\n"); at != std::string::npos;
	     at = d.text.find_first_of("\r\n", at + 1))
		if (d.text[at] == '\n' || at + 1 == d.text.size() || d.text[at + 1] != '\n')
			d.line_starts.push_back(at + 1);
}

std::int64_t units(const document &d, std::string_view s)
{
	std::int64_t n = 0;
	for (std::size_t k = 0; k < s.size(); k += sequence_length(static_cast<unsigned char>(s[k])))
		n += units_of(d.counting, static_cast<unsigned char>(s[k]));
	return n;
}

std::size_t offset_of(const document &d, position p)
{
	if (p.line < 0)
		return 0;
	if (static_cast<std::uint64_t>(p.line) >= d.line_starts.size())
		return d.text.size();
	std::string_view line = line_text(d, static_cast<std::size_t>(p.line));
	std::size_t k = 0;
	for (std::int64_t n = 0; k < line.size();) {
		n += units_of(d.counting, static_cast<unsigned char>(line[k]));
		// A position inside a character falls back to its start: character 1 of a line that opens
		// with a surrogate pair gives k = 0.
		if (n > p.character)
			break;
		k = std::min(line.size(), k + sequence_length(static_cast<unsigned char>(line[k])));
	}
	return d.line_starts[static_cast<std::size_t>(p.line)] + k;
}

position position_of(const document &d, std::size_t offset)
{
	offset = std::min(offset, d.text.size());
	auto after = std::upper_bound(d.line_starts.begin(), d.line_starts.end(), offset);
	std::size_t line = static_cast<std::size_t>(after - d.line_starts.begin()) - 1;
	std::size_t start = d.line_starts[line];
	return {static_cast<std::int64_t>(line), units(d, std::string_view(d.text).substr(start, offset - start))};
}

void replace(document &d, std::size_t start, std::size_t end, std::string_view with)
{
	// An end before the start becomes an insertion: 7 and 3 turn into 7 and 7.
	end = std::min(std::max(start, end), d.text.size());
	start = std::min(start, end);
	d.text.replace(start, end - start, with);
	index_lines(d);
}

}
