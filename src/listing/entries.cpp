// The vocabulary action table and the status table: four-byte entries of
// verb, noun and the address of a condition list, which the action list
// follows; a verb 0 ends the table.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "../format/decode.h"
#include "../writer/output.h"
#include "listing.h"

void print_reponse(int pointer_pos)
{
	for (offset_t e = read_word(pointer_pos) - offset_data;; e += 4) {
		int verb = read_byte_inline(e);
		if (verb == 0)
			return;
		int noun = read_byte_inline(e + 1);
		out_run(Voc[verb].text, Voc[verb].length);
		out_char(' ');
		out_run(Voc[noun].text, Voc[noun].length);
		out_str(" conds ");
		offset_t actions = print_token(read_word(e + 2), condition_base);
		out_str("          acts  ");
		print_token(actions, action_base);
		out_char('\n');
	}
}

namespace {
// The name fills an eight-column field, every name of the table being at
// most seven characters long. A code that names no row is shown by its
// number after a question mark and taken to have no parameters. Each
// field is made once, for every code of both kinds of list.
struct code_names {
	char field[2][256][8];
	std::uint8_t parameters[2][256];
};

code_names make_code_names()
{
	code_names t{};
	for (int kind = 0; kind < 2; kind++) {
		for (int code = 0; code < 256; code++) {
			const token_entry *row = token_row(code, list_bases[kind]);
			char name[16];
			if (row != nullptr)
				std::snprintf(name, sizeof name, "%s", row->name);
			else
				std::snprintf(name, sizeof name, "?%d", code);
			std::memset(t.field[kind][code], ' ', 8);
			std::memcpy(t.field[kind][code], name, std::min<std::size_t>(std::strlen(name), 8));
			t.parameters[kind][code] = static_cast<std::uint8_t>(row != nullptr ? row->parameters : 0);
		}
	}
	return t;
}

int print_token_name(int code, int base)
{
	static const code_names names = make_code_names();
	int kind = base == condition_base ? 0 : 1;
	out_run(names.field[kind][code], 8);
	return names.parameters[kind][code];
}

}

// Lists one condition or action list and returns the game address just
// past its end mark; a parameter byte is never an end mark.
offset_t print_token(offset_t address, int base)
{
	int code = read_byte_inline(address - offset_data);
	if (code == list_end) {
		out_char('\n');
		return address + 1;
	}
	for (;;) {
		int parameters = print_token_name(code, base);
		for (int p = 0; p < parameters; p++) {
			out_num(read_byte_inline(++address - offset_data));
			out_char(' ');
		}
		out_char('\n');
		code = read_byte_inline(++address - offset_data);
		if (code == list_end)
			return address + 1;
		out_blanks(16);
	}
}
