// The vocabulary action table and the status table: four-byte entries of
// verb, noun and the address of a condition list, which the action list
// follows; a verb 0 ends the table.
#include <charconv>
#include <cstring>

#include "decode.h"
#include "output.h"

void print_reponse(int pointer_pos)
{
	for (offset_t e = read_word(pointer_pos) - offset_data;; e += 4) {
		int verb = read_byte(e);
		if (verb == 0)
			return;
		int noun = read_byte(e + 1);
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

// The name fills an eight-column field. A code that names no row is shown
// by its number after a question mark and taken to have no parameters.
static int print_token_name(int code, int base)
{
	const token_entry *row = token_row(code, base);
	char unnamed[16] = "?";
	const char *name = unnamed;
	int parameters = 0;
	if (row != nullptr) {
		name = row->name;
		parameters = row->parameters;
	} else {
		*std::to_chars(unnamed + 1, unnamed + sizeof unnamed - 1, code).ptr = '\0';
	}
	int length = static_cast<int>(std::strlen(name));
	out_run(name, static_cast<std::size_t>(length));
	out_blanks(length < 7 ? 8 - length : 1);
	return parameters;
}

// Lists one condition or action list and returns the game address just
// past its end mark; a parameter byte is never an end mark.
offset_t print_token(offset_t address, int base)
{
	int code = read_byte(address - offset_data);
	if (code == list_end) {
		out_char('\n');
		return address + 1;
	}
	for (;;) {
		int parameters = print_token_name(code, base);
		for (int p = 0; p < parameters; p++) {
			out_num(read_byte(++address - offset_data));
			out_char(' ');
		}
		out_char('\n');
		code = read_byte(++address - offset_data);
		if (code == list_end)
			return address + 1;
		out_blanks(16);
	}
}
