/*
 * Makes listing bytes displayable in one pass, each input byte becoming one, two or four output
 * bytes.
 */
#include "visible.h"

std::size_t visible_form(const unsigned char *in, std::size_t count, char *out)
{
	static constexpr char hex[] = "0123456789abcdef";
	char *o = out;
	for (std::size_t k = 0; k < count; k++) {
		unsigned char b = in[k];
		// Flipping bit 6 serves both caret cases: 27 becomes 91, '[', and 127 becomes 63, '?'.
		if ((b >= 32 && b < 127) || b == '\n' || b == '\t') {
			*o++ = static_cast<char>(b);
		} else if (b < 128) {
			*o++ = '^';
			*o++ = static_cast<char>(b ^ 64);
		} else {
			*o++ = '\\';
			*o++ = 'x';
			*o++ = hex[b >> 4];
			*o++ = hex[b & 15];
		}
	}
	return static_cast<std::size_t>(o - out);
}
