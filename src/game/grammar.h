// The lines of the game language: the keyword each begins with, the
// fields that follow it, and the table whose items it writes. The parser
// dispatches on this table, completion offers from it, and the tests of
// the editors' colourings read their lines from it.
#pragma once

#include <cstdint>
#include <string_view>

#include "../format/tables.h"

namespace builder {

// What a field of a line holds.
enum field_kind : std::uint8_t {
	field_none,      // past the line's last field
	field_spelling,  // a word's characters: printable ASCII, "\\" and "\xHH"
	field_number,    // a number from 0 to 255
	field_item,      // the item's number and its name, each if given
	field_text,      // the rest of the line, which "+" lines go on
	field_word,      // a word by its text, or by its number as "=N"
	field_location,  // a location by its number or its name
	field_start,     // an object's start: a state's word, or a location
	field_condition, // a condition by name or code, then its parameters
	field_action,    // an action the same way
	field_flag_name, // "@NAME"
	field_colour,    // a colour's number
};

struct line_kind {
	std::string_view keyword;
	int table;            // the row of tables it fills; -1: none of its own
	bool attached;        // belongs to the item above, and goes with it
	field_kind fields[3]; // in their order after the keyword
};

// The line kinds, by their places in line_kinds.
enum line_id {
	line_word,
	line_message,
	line_location,
	line_exit,
	line_object,
	line_action,
	line_status,
	line_if,
	line_do,
	line_system,
	line_flag,
	line_portable,
	line_text_color,
	line_screen_color,
	line_border_color,
	line_ids
};

// A table with items of its own is written with the table of tables'
// keyword; the settings write the header's bytes.
// clang-format off
inline constexpr line_kind line_kinds[line_ids] = {
	{tables[table_vocabulary].keyword,      table_vocabulary,      false, {field_spelling,  field_number}},
	{tables[table_messages].keyword,        table_messages,        false, {field_item,      field_text}},
	{tables[table_locations].keyword,       table_locations,       false, {field_item,      field_text}},
	{tables[table_movement].keyword,        table_movement,        true,  {field_word,      field_location}},
	{tables[table_objects].keyword,         table_objects,         false, {field_item,      field_start, field_text}},
	{tables[table_actions].keyword,         table_actions,         false, {field_word,      field_word}},
	{tables[table_statuses].keyword,        table_statuses,        false, {field_word,      field_word}},
	{"if",                                  -1,                    true,  {field_condition}},
	{"do",                                  -1,                    true,  {field_action}},
	{tables[table_system_messages].keyword, table_system_messages, false, {field_item,      field_text}},
	{"flag",                                -1,                    false, {field_flag_name, field_number}},
	{tables[table_portable].keyword,        table_portable,        false, {field_number}},
	{"text-color",                          table_colors,          false, {field_colour}},
	{"screen-color",                        table_colors,          false, {field_colour}},
	{"border-color",                        table_colors,          false, {field_colour}},
};
// clang-format on

// Compared a byte at a time: keywords are short, and every line of a
// source looks its own up.
inline bool same_keyword(std::string_view a, std::string_view b)
{
	if (a.size() != b.size())
		return false;
	for (std::size_t k = 0; k < a.size(); k++)
		if (a[k] != b[k])
			return false;
	return true;
}

// The line kind a keyword begins, or null for none.
inline const line_kind *find_line_kind(std::string_view keyword)
{
	for (const line_kind &k : line_kinds)
		if (same_keyword(keyword, k.keyword))
			return &k;
	return nullptr;
}

}
