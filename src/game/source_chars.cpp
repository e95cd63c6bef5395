/*
 * Decodes UTF-8 strictly, one sequence at a time, and builds counting and quoting on that decoder.
 * Both loops step over a whole valid sequence or, where decoding yields 0, over a single byte, so
 * they always advance and a bad byte swallows nothing after it. No state is kept between calls.
 */
#include "source_chars.h"

#include <cstdio>

namespace builder {

namespace {

// Code points that a terminal takes as commands or shows as nothing: C1,
// the invisible format characters, the byte order mark.
bool invisible(char32_t c)
{
	return (c >= 0x80 && c <= 0x9f) || (c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) ||
	       (c >= 0x2060 && c <= 0x206f) || c == 0xfeff;
}

}

// s must not be empty, as its first byte is read unchecked; code_point is written only on success.
std::size_t utf8_sequence(std::string_view s, char32_t &code_point)
{
	unsigned lead = static_cast<unsigned char>(s[0]);
	std::size_t length = lead < 0x80                    ? 1
	                     : lead >= 0xc2 && lead <= 0xdf ? 2
	                     : lead >= 0xe0 && lead <= 0xef ? 3
	                     : lead >= 0xf0 && lead <= 0xf4 ? 4
	                                                    : 0;
	if (length == 0 || length > s.size())
		return 0;
	// The mask keeps the lead's payload bits: for C3 A9, 0xc3 & 0x1f is 3, then 3 << 6 | 0x29
	// gives 0xe9.
	char32_t c = length == 1 ? lead : lead & (0x7f >> length);
	for (std::size_t k = 1; k < length; k++) {
		unsigned next = static_cast<unsigned char>(s[k]);
		if ((next & 0xc0) != 0x80)
			return 0;
		c = c << 6 | (next & 0x3f);
	}
	constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
	// The lead alone does not rule out longer overlong forms: E0 80 80 decodes to 0, below the
	// 0x800 that three bytes need.
	if (c < least[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
		return 0;
	code_point = c;
	return length;
}

bool all_ascii(std::string_view s)
{
	// A high bit in any byte survives the OR, so one test after the loop settles it; an empty
	// string passes.
	unsigned char any = 0;
	for (char c : s)
		any |= static_cast<unsigned char>(c);
	return any < 0x80;
}

int characters_in(std::string_view s)
{
	if (all_ascii(s))
		return static_cast<int>(s.size());
	int n = 0;
	for (std::size_t k = 0; k < s.size(); n++) {
		char32_t c;
		std::size_t length = static_cast<unsigned char>(s[k]) < 0x80 ? 1 : utf8_sequence(s.substr(k), c);
		k += length == 0 ? 1 : length;
	}
	return n;
}

std::string hex_byte(unsigned byte)
{
	char hex[8];
	std::snprintf(hex, sizeof hex, "\\x%02x", byte & 255);
	return hex;
}

std::string code_point_name(char32_t c, std::string_view utf8)
{
	char name[16];
	std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
	return invisible(c) ? std::string(name) : name + (" '" + std::string(utf8) + "'");
}

// No message that quotes a field can drive a terminal.
std::string shown(std::string_view f)
{
	std::string out;
	for (std::size_t k = 0; k < f.size();) {
		unsigned c = static_cast<unsigned char>(f[k]);
		char32_t code_point = 0;
		std::size_t length = c >= 0x80 ? utf8_sequence(f.substr(k), code_point) : 1;
		if (c < 0x20 || c == 0x7f || length == 0) {
			out += hex_byte(c);
			k++;
			continue;
		}
		std::string_view character = f.substr(k, length);
		// A single byte that gets here is printable ASCII, so code_point matters only for longer
		// sequences.
		if (length > 1 && invisible(code_point))
			out += code_point_name(code_point, character);
		else
			out += character;
		k += length;
	}
	return out;
}

}
