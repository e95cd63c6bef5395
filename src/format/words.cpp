/*
 * Goes through the words once in stored order and lets the earliest entry win, so later entries
 * with the same number or text change nothing.
 */
#include "words.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

std::array<int, 256> first_of_numbers(const std::vector<word_item> &words)
{
	std::array<int, 256> first;
	first.fill(-1);
	for (std::size_t k = 0; k < words.size(); k++) {
		int &f = first[static_cast<std::size_t>(words[k].number & 255)];
		if (f < 0)
			f = static_cast<int>(k);
	}
	return first;
}

std::vector<std::size_t> first_of_texts(const std::vector<word_item> &words)
{
	std::unordered_map<std::uint32_t, std::size_t> first;
	std::vector<std::size_t> of(words.size());
	for (std::size_t k = 0; k < words.size(); k++) {
		std::uint32_t text;
		std::memcpy(&text, words[k].text, sizeof text);
		// emplace leaves an existing key alone, so a repeat gets the earlier k.
		of[k] = first.emplace(text, k).first->second;
	}
	return of;
}
