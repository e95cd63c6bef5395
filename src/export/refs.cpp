#include "refs.h"

// The kinds whose numbers name an item, and how many of it the game has;
// a colour names one of the text mode's sixteen.
struct named_kind {
	param_kind kind;
	const char *what, *plural;
	int game_counts::*count;    // null: a fixed count of 16
};

constexpr named_kind named_kinds[] = {
	{param_kind::location, "location", "locations", &game_counts::locations},
	{param_kind::object,   "object",   "objects",   &game_counts::objects},
	{param_kind::message,  "message",  "messages",  &game_counts::messages},
	{param_kind::colour,   "colour",   "colours",   nullptr},
};

std::string reference_fault(param_kind kind, int value, const game_counts &counts)
{
	for (const named_kind &k : named_kinds) {
		if (k.kind != kind)
			continue;
		int count = k.count != nullptr ? counts.*k.count : 16;
		if (value < count)
			return "";
		if (k.count == nullptr)
			return "colour " + std::to_string(value) + " is not one of the 16 colours";
		return std::string(k.what) + " " + std::to_string(value) + " does not exist (the game has " +
		       std::to_string(count) + " " + k.plural + ")";
	}
	return "";
}

std::string word_fault(int number, const game_counts &counts)
{
	if (number >= 0 && number < 256 && counts.words[static_cast<std::size_t>(number)])
		return "";
	return "word " + std::to_string(number) + " is not in the vocabulary";
}
