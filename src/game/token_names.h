// Conditions and actions by name, for code that writes entries as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace builder {

// What a parameter refers to: the kinds of item a source may name, the
// number that stands for itself, and the flags that a flag line names.
enum class item_kind : std::uint8_t { number, message, location, object, system, flag };

struct TokenCode {
	std::uint8_t code;
	int parameters;
	const item_kind *kinds; // one for each parameter
};

// Condition codes run from 0 to 15, action codes from 0 to 32.
std::optional<TokenCode> condition_code(std::string_view name);
std::optional<TokenCode> action_code(std::string_view name);

// The parameters a code of either list takes when written by its number.
// A condition code from 16 to 48 is read as the action 16 less; a code past
// both tables takes none.
int condition_parameters(std::uint8_t code);
int action_parameters(std::uint8_t code);
// And what they refer to, two kinds for every code.
const item_kind *condition_kinds(std::uint8_t code);
const item_kind *action_kinds(std::uint8_t code);

}
