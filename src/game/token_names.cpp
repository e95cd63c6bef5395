// The names and parameter counts of the conditions and actions, in code
// order: what a list stores is the row's place in its table. Kept apart
// from the lister's own table on purpose, so that a wrong row in either
// shows up in the tests instead of being laid out and read back alike.
#include "token_names.h"

#include <span>

namespace builder {

namespace {

struct token_name {
	std::string_view name;
	int parameters;
};

constexpr token_name conditions[] = {
	{"AT",      1},   //  0
	{"NOTAT",   1},   //  1
	{"ATGT",    1},   //  2
	{"ATLT",    1},   //  3
	{"PRESENT", 1},   //  4
	{"ABSENT",  1},   //  5
	{"WORN",    1},   //  6
	{"NOTWORN", 1},   //  7
	{"CARRIED", 1},   //  8
	{"NOTCARR", 1},   //  9
	{"CHANCE",  1},   // 10
	{"ZERO",    1},   // 11
	{"NOTZERO", 1},   // 12
	{"EQ",      2},   // 13
	{"GT",      2},   // 14
	{"LT",      2},   // 15
};

constexpr token_name actions[] = {
	{"INVEN",   0},   //  0
	{"DESC",    0},   //  1
	{"QUIT",    0},   //  2
	{"END",     0},   //  3
	{"DONE",    0},   //  4
	{"OK",      0},   //  5
	{"ANYKEY",  0},   //  6
	{"SAVE",    0},   //  7
	{"LOAD",    0},   //  8
	{"TURNS",   0},   //  9
	{"SCORE",   0},   // 10
	{"CLS",     0},   // 11
	{"DROPALL", 0},   // 12
	{"PAUSE",   1},   // 13
	{"SCREEN",  1},   // 14
	{"TEXT",    1},   // 15
	{"BORDER",  1},   // 16
	{"GOTO",    1},   // 17
	{"MESSAGE", 1},   // 18
	{"REMOVE",  1},   // 19
	{"GET",     1},   // 20
	{"DROP",    1},   // 21
	{"WEAR",    1},   // 22
	{"DESTROY", 1},   // 23
	{"CREATE",  1},   // 24
	{"SWAP",    2},   // 25
	{"PLACE",   2},   // 26
	{"SET",     1},   // 27
	{"CLEAR",   1},   // 28
	{"PLUS",    2},   // 29
	{"MINUS",   2},   // 30
	{"LET",     2},   // 31
	{"SOUND",   2},   // 32
};

std::optional<TokenCode> find(std::span<const token_name> table, std::string_view name)
{
	for (std::size_t code = 0; code < table.size(); code++)
		if (name == table[code].name)
			return TokenCode{static_cast<std::uint8_t>(code), table[code].parameters};
	return std::nullopt;
}

}

std::optional<TokenCode> condition_code(std::string_view name)
{
	return find(conditions, name);
}

std::optional<TokenCode> action_code(std::string_view name)
{
	return find(actions, name);
}

}

namespace builder {

int condition_parameters(std::uint8_t code)
{
	constexpr std::size_t first_action = std::size(conditions);
	if (code < first_action)
		return conditions[code].parameters;
	return action_parameters(static_cast<std::uint8_t>(code - first_action));
}

int action_parameters(std::uint8_t code)
{
	return code < std::size(actions) ? actions[code].parameters : 0;
}

}
