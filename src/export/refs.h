// What a game's numbers refer to, and whether each names something: the
// one judgement that the checker reports and the views mark.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "../listing/decode.h"
#include "reader.h"

// How many of each kind of item the game holds: the header's counts, which
// bound the tables as the listing reads them, and the word numbers that
// the vocabulary's entries carry, as far as it could be read.
struct game_counts {
	int locations = 0, objects = 0, messages = 0;
	std::array<bool, 256> words{};    // word numbers that some vocabulary entry carries
};

// A count that cannot be read counts 0; the table that needs it meets the
// same fault and reports it.
game_counts count_items(const std::vector<word_item> &words);

// Each of these is empty when the number names something the game has (or
// its kind names nothing to check); otherwise it says what is wrong, as
// "message 12 does not exist (the game has 10 messages)".
std::string reference_fault(param_kind kind, int value, const game_counts &counts);
std::string word_fault(int number, const game_counts &counts);
// An object's start byte: carried, worn, not created or a location.
std::string start_fault(int start, const game_counts &counts);
// A code of a list read with this base (conditions or actions).
std::string code_fault(int code, int base);

// Whether a code of an action list is GOTO, whose parameter leads somewhere.
bool is_goto(const token_item &action);
bool is_at(const token_item &condition);
