// The characters of a page: the HTML that stands for each byte of a game's
// texts and words, and runs of text escaped in bulk.
#pragma once

#include <cstddef>
#include <string>

// The entities, control characters in caret notation and bytes 128 to 159
// as \x9b, marked so that they stand out; from 160 up, the character of
// that code point, as every view reads them. A text keeps its tabs and
// line breaks; a word, which is one line of four characters, shows them.
const std::string &word_char_html(unsigned char c);

// Characters from to to of a text (all below 128), escaped, straight
// onto the page.
void put_text(const std::string &text, std::size_t from, std::size_t to);
