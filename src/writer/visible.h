// A listing bound for a terminal shows every byte that would drive it.
#pragma once

#include <cstddef>

// At most this many bytes stand for one byte of the listing.
constexpr std::size_t visible_width = 4;

// Writes the visible form of the bytes to out, which holds visible_width
// bytes for each of them, and returns how many it wrote: newline, tab and
// the printable characters as they are, other control characters and DEL
// in caret notation (^[, ^M, ^?), bytes from 128 up as \xHH.
std::size_t visible_form(const unsigned char *in, std::size_t count, char *out);
