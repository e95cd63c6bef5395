// The characters of a source as the game language counts and shows them:
// UTF-8 read where it is valid, every other byte on its own, so that a
// column counts what an editor shows and a message quotes a field without
// a byte that could drive a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace builder {

// The length of the UTF-8 sequence that starts s, with its code point;
// 0 when s starts with no valid one (a stray byte, an overlong form, a
// surrogate, a code point past U+10FFFF, a sequence cut short).
std::size_t utf8_sequence(std::string_view s, char32_t &code_point);

bool all_ascii(std::string_view s);
// Characters in a run of a line, what a column counts: a valid UTF-8
// sequence is one, any other byte one.
int characters_in(std::string_view s);

// "\xHH" for a byte.
std::string hex_byte(unsigned byte);
// "U+00E9 'é'": the code point, and the character itself where it shows
// (not for C1 and the invisible format characters).
std::string code_point_name(char32_t c, std::string_view utf8);
// A field as a message quotes it: printable ASCII and UTF-8 characters
// that show as they are; control characters, DEL and bytes that are not
// UTF-8 as "\xHH"; C1 and invisible characters as "U+XXXX".
std::string shown(std::string_view f);

}
