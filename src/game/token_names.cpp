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
	item_kind kinds[2];    // what each parameter refers to, where a name may stand
};

constexpr item_kind num = item_kind::number, loc = item_kind::location, obj = item_kind::object;
constexpr item_kind msg = item_kind::message, flg = item_kind::flag;
constexpr item_kind no_kinds[2] = {num, num};

constexpr token_name conditions[] = {
	{"AT",      1, {loc, num}},   //  0
	{"NOTAT",   1, {loc, num}},   //  1
	{"ATGT",    1, {loc, num}},   //  2
	{"ATLT",    1, {loc, num}},   //  3
	{"PRESENT", 1, {obj, num}},   //  4
	{"ABSENT",  1, {obj, num}},   //  5
	{"WORN",    1, {obj, num}},   //  6
	{"NOTWORN", 1, {obj, num}},   //  7
	{"CARRIED", 1, {obj, num}},   //  8
	{"NOTCARR", 1, {obj, num}},   //  9
	{"CHANCE",  1, {num, num}},   // 10
	{"ZERO",    1, {flg, num}},   // 11
	{"NOTZERO", 1, {flg, num}},   // 12
	{"EQ",      2, {flg, num}},   // 13
	{"GT",      2, {flg, num}},   // 14
	{"LT",      2, {flg, num}},   // 15
};

constexpr token_name actions[] = {
	{"INVEN",   0, {num, num}},   //  0
	{"DESC",    0, {num, num}},   //  1
	{"QUIT",    0, {num, num}},   //  2
	{"END",     0, {num, num}},   //  3
	{"DONE",    0, {num, num}},   //  4
	{"OK",      0, {num, num}},   //  5
	{"ANYKEY",  0, {num, num}},   //  6
	{"SAVE",    0, {num, num}},   //  7
	{"LOAD",    0, {num, num}},   //  8
	{"TURNS",   0, {num, num}},   //  9
	{"SCORE",   0, {num, num}},   // 10
	{"CLS",     0, {num, num}},   // 11
	{"DROPALL", 0, {num, num}},   // 12
	{"PAUSE",   1, {num, num}},   // 13
	{"SCREEN",  1, {num, num}},   // 14
	{"TEXT",    1, {num, num}},   // 15
	{"BORDER",  1, {num, num}},   // 16
	{"GOTO",    1, {loc, num}},   // 17
	{"MESSAGE", 1, {msg, num}},   // 18
	{"REMOVE",  1, {obj, num}},   // 19
	{"GET",     1, {obj, num}},   // 20
	{"DROP",    1, {obj, num}},   // 21
	{"WEAR",    1, {obj, num}},   // 22
	{"DESTROY", 1, {obj, num}},   // 23
	{"CREATE",  1, {obj, num}},   // 24
	{"SWAP",    2, {obj, obj}},   // 25
	{"PLACE",   2, {obj, loc}},   // 26
	{"SET",     1, {flg, num}},   // 27
	{"CLEAR",   1, {flg, num}},   // 28
	{"PLUS",    2, {flg, num}},   // 29
	{"MINUS",   2, {flg, num}},   // 30
	{"LET",     2, {flg, num}},   // 31
	{"SOUND",   2, {num, num}},   // 32
};

std::optional<TokenCode> find(std::span<const token_name> table, std::string_view name)
{
	for (std::size_t code = 0; code < table.size(); code++)
		if (name == table[code].name)
			return TokenCode{static_cast<std::uint8_t>(code), table[code].parameters, table[code].kinds};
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

namespace builder {

const item_kind *condition_kinds(std::uint8_t code)
{
	constexpr std::size_t first_action = std::size(conditions);
	if (code < first_action)
		return conditions[code].kinds;
	return action_kinds(static_cast<std::uint8_t>(code - first_action));
}

const item_kind *action_kinds(std::uint8_t code)
{
	return code < std::size(actions) ? actions[code].kinds : no_kinds;
}

}
