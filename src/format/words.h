// Which entries of the vocabulary speak for a number and for a text. A
// number shows the first word stored with it, synonyms after it; a text
// names the number of its first entry, so a later entry of the same text
// with another number cannot be named by it.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "reader.h"

// By number, the place of its first entry, or -1 where no entry carries it.
std::array<int, 256> first_of_numbers(const std::vector<word_item> &words);
// By entry, the place of the first entry of the same text: its own for the first.
std::vector<std::size_t> first_of_texts(const std::vector<word_item> &words);
