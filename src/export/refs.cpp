/*
 * Judges whether the numbers in a game's tables name something, answering with an empty string or
 * the text of the fault. The counts gathered from the image come first, as the checks of
 * references, words and start bytes compare with them; a code is instead judged by whether it has
 * a row in the token table.
 */
#include "refs.h"

namespace {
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
}

// The condition that says where the player is, and the action that moves them.
static const token_entry *const at_row = &Token[condition_base + 0];
// Both rows are found by their offset from a list's base, so they depend on the order of Token's
// rows.
static const token_entry *const goto_row = &Token[action_base + 17];

game_counts count_items(const std::vector<word_item> &words)
{
	game_counts counts;
	int *const fields[] = {&counts.locations, &counts.objects, &counts.messages};
	// Runs in step with fields: positions[k] is where the count for fields[k] is stored.
	const int positions[] = {tables[table_locations].count_pos, tables[table_objects].count_pos,
	                         tables[table_messages].count_pos};
	for (std::size_t k = 0; k < std::size(fields); k++)
		if (!fetch_byte(positions[k], *fields[k]))
			*fields[k] = 0;
	for (const word_item &w : words)
		counts.words[static_cast<std::size_t>(w.number)] = true;
	return counts;
}

std::string reference_fault(param_kind kind, int value, const game_counts &counts)
{
	for (const named_kind &k : named_kinds) {
		if (k.kind != kind)
			continue;
		int count = k.count != nullptr ? counts.*k.count : 16;
		// Items are numbered from 0, so with 10 locations 9 passes and 10 is a fault.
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
	// The number is an unchecked index, so it must lie in 0 to 255.
	if (counts.words[static_cast<std::size_t>(number)])
		return "";
	return "word " + std::to_string(number) + " does not exist (no vocabulary entry has that number)";
}

std::string start_fault(int start, const game_counts &counts)
{
	// The special states are tried first, since their values are not held to the location count.
	return start_state(start) != nullptr ? "" : reference_fault(param_kind::location, start, counts);
}

std::string code_fault(int code, int base)
{
	if (token_row(code, base) != nullptr)
		return "";
	return "code " + std::to_string(code) + (base == condition_base ? " names no condition" : " names no action");
}

bool is_at(const token_item &condition)
{
	// Compares row addresses, so a token whose code names no row never matches.
	return condition.row == at_row;
}

bool is_goto(const token_item &action)
{
	return action.row == goto_row;
}
