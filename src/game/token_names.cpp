// Conditions and actions by name, read from the one table of codes: what
// a list stores is the row's place among its kind.
#include "token_names.h"

#include <array>

#include "../format/codes.h"

namespace builder {

namespace {

constexpr int conditions = action_base - condition_base;
constexpr int actions = token_rows - action_base;

// Where a name may stand for a number: a flag's value and a colour are
// plain numbers to the source.
constexpr item_kind item_kinds[] = {
	item_kind::number,   // number
	item_kind::location, // location
	item_kind::object,   // object
	item_kind::message,  // message
	item_kind::flag,     // flag
	item_kind::number,   // value
	item_kind::number,   // colour
};

using row_kinds = std::array<item_kind, 2>;
const std::array<row_kinds, token_rows + 1> &kinds_by_row()
{
	static const std::array<row_kinds, token_rows + 1> rows = [] {
		std::array<row_kinds, token_rows + 1> r{}; // the last: a code past the table
		for (int i = 0; i < token_rows; i++)
			for (int p = 0; p < 2; p++)
				r[i][p] = item_kinds[static_cast<int>(Token_kinds[i][p])];
		return r;
	}();
	return rows;
}

// The names with their lengths: every "if" and "do" line looks its code up.
const std::array<std::string_view, token_rows> &names_by_row()
{
	static const std::array<std::string_view, token_rows> names = [] {
		std::array<std::string_view, token_rows> n{};
		for (int i = 0; i < token_rows; i++)
			n[i] = Token[i].name;
		return n;
	}();
	return names;
}

std::optional<TokenCode> find(int base, int count, std::string_view name)
{
	const std::array<std::string_view, token_rows> &names = names_by_row();
	for (int code = 0; code < count; code++)
		if (name == names[base + code])
			return TokenCode{static_cast<std::uint8_t>(code), Token[base + code].parameters,
			                 kinds_by_row()[base + code].data()};
	return std::nullopt;
}

// A condition code past the conditions is read as the action it reaches.
int row_of(int base, std::uint8_t code)
{
	return base + code < token_rows ? base + code : token_rows;
}

}

std::optional<TokenCode> condition_code(std::string_view name)
{
	return find(condition_base, conditions, name);
}

std::optional<TokenCode> action_code(std::string_view name)
{
	return find(action_base, actions, name);
}

int condition_parameters(std::uint8_t code)
{
	int row = row_of(condition_base, code);
	return row < token_rows ? Token[row].parameters : 0;
}

int action_parameters(std::uint8_t code)
{
	int row = row_of(action_base, code);
	return row < token_rows ? Token[row].parameters : 0;
}

const item_kind *condition_kinds(std::uint8_t code)
{
	return kinds_by_row()[row_of(condition_base, code)].data();
}

const item_kind *action_kinds(std::uint8_t code)
{
	return kinds_by_row()[row_of(action_base, code)].data();
}

}
