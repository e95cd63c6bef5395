// The direction words a game's map goes by: the built-in table of layout.h,
// or the words that --compass gives, set once before the map is drawn.
#pragma once

#include <string>
#include <vector>

#include "layout.h"

// Reads "WORD=DIR,..." and makes its words, and only they, the directions;
// false, with what is wrong with the first bad pair, when one is bad. Null
// brings back the built-in table.
bool set_compass(const char *pairs, std::string &problem);

struct compass_word {
	std::string word;
	const direction *way;
};

extern std::vector<compass_word> given_words;
extern bool compass_given; // the given words stand in for the built-in table
