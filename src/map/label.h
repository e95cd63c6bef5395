// The texts of the map: short names cut from descriptions, and labels
// escaped for the two kinds of label DOT has.
#pragma once

#include <string>
#include <vector>

#include "../format/reader.h"

// The opening inverse-video stretch, its words joined by one blank each,
// or failing one the first words, as many whole words as fit in 24
// characters; characters as stored. Given enough, a title is read no
// further than the first words that hold that many characters.
std::string short_name(const text_item &t, std::size_t enough = std::string::npos);

// A name in lines of at most 24 characters, broken at blanks, a word
// longer than a line where the line ends; at most five lines, the last
// ending in "..." when the name goes on. It reads no further than the
// first wrapped_chars characters, so the first words of a title that
// hold that many wrap as the whole title does.
inline constexpr std::size_t wrapped_chars = 126;
std::vector<std::string> wrap_name(const std::string &name);

// Appends the characters for a label between double quotes, or inside an
// HTML-like label, each shown as the page shows it: control characters in
// caret form (^A), bytes 128 to 159 as \xHH, the rest from 128 up as
// UTF-8; a backslash is doubled, and in an HTML-like label ']' becomes
// "&#93;".
void append_quoted(std::string &out, const std::string &raw);
void append_html_label(std::string &out, const std::string &raw);

// Appends a text for HTML: the entities, ']' as "&#93;", a control
// character as '?'.
void append_html(std::string &out, const std::string &raw);

// The entity that stands for a character in HTML text and attributes,
// or null for one that stands for itself.
const char *html_entity(unsigned char c);
