// What a game's numbers refer to, and whether each names something: the
// one judgement that the checker reports and the views mark.
#pragma once

#include <array>
#include <string>

#include "../listing/decode.h"

// How many of each kind of item the game holds, as its tables were read.
struct game_counts {
	int locations = 0, objects = 0, messages = 0;
	std::array<bool, 256> words{};    // word numbers that some vocabulary entry carries
};

// Empty when a parameter of this kind with this value names something the
// game has (or its kind names nothing to check); otherwise what is wrong,
// as "message 12 does not exist (the game has 10)".
std::string reference_fault(param_kind kind, int value, const game_counts &counts);

// Empty when some vocabulary entry carries the word number; otherwise
// "word 7 is not in the vocabulary".
std::string word_fault(int number, const game_counts &counts);
