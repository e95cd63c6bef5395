// The conditions and actions a list stores, by code: one table of their
// names and parameter counts, what each parameter refers to, and the
// meanings of an object's start byte and of a colour number.
#pragma once

#include <cstdint>

struct token_entry {
	std::int32_t parameters;
	const char *name;
};

constexpr int token_rows = 49;
constexpr int condition_base = 0;
constexpr int action_base = 16;
extern const token_entry Token[token_rows];
extern const char *const color[16];

// The row a condition (base 0) or action (base 16) code names, or null
// for a code past the table.
inline const token_entry *token_row(int code, int base)
{
	int row = base + code;
	return row < token_rows ? &Token[row] : nullptr;
}

// What a parameter refers to. A plain number (CHANCE, PAUSE, SOUND) and
// a flag's value refer to nothing; a flag is one of the game's 256.
enum class param_kind : std::uint8_t { number, location, object, message, flag, value, colour };
extern const param_kind Token_kinds[token_rows][2];
extern const char *const param_kind_names[]; // by param_kind: "location"...

// The kind of parameter p (0 or 1) of a row of Token.
param_kind parameter_kind(const token_entry *row, int p);

// The two kinds of list, conditions then actions, by the base of their rows.
constexpr int list_bases[] = {condition_base, action_base};

// An object's start bytes 252 to 254 are states, any other a location:
// each state as the listing names it and as the game language writes it,
// the usual first.
struct start_row {
	int value;
	const char *state;
	const char *word;
};

// clang-format off
inline constexpr start_row start_states[] = {
	{254, "carried",     "carried"},
	{253, "worn",        "worn"},
	{252, "not created", "not-created"},
};
// clang-format on

// "not created", "worn" or "carried" for start bytes 252 to 254; null for
// any other byte, which is a location.
const char *start_state(int start);
// The same in the game language: "not-created", "worn" or "carried".
const char *start_word(int start);

// The colour's name, or null for a number past the sixteen of the text mode.
const char *color_name(int value);
