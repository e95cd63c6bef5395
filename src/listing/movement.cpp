// The movement table: every location's exits as (word, destination) pairs
// ending with 255, all lists one after another from the first pointer.
#include <cstring>

#include "../format/decode.h"
#include "../writer/output.h"
#include "listing.h"

constexpr std::size_t exit_line_room = 15 + 4 + 4 + 3 + 1;

void print_movement()
{
	offset_t r = read_word(read_word(hdr_movement) - offset_data) - offset_data;
	int n = read_byte(hdr_locations);
	for (int j = 0; j < n; j++) {
		out_str("Location ");
		out_num(j);
		out_blanks(3);
		int w = read_byte_inline(r);
		if (w == list_end)
			out_char('\n');
		for (int exit = 0; w != list_end; exit++) {
			int d = read_byte_inline(r + 1);
			// Each line is put together in place from fixed-width pieces: the
			// blanks, four bytes of the word, " to " over the word's unused
			// bytes, the number.
			char *line = out_space(exit_line_room);
			std::size_t at = 0;
			if (exit > 0) {
				std::memcpy(line, "               ", 15);
				at = 15;
			}
			std::memcpy(line + at, Voc[w].text, 4);
			at += Voc[w].length;
			std::memcpy(line + at, " to ", 4);
			std::memcpy(line + at + 4, out_byte_numbers.text[d], 3);
			line[at + 7] = '\n';
			out_commit(at + 8);
			r += 2;
			w = read_byte_inline(r);
		}
		out_char('\n');
		r++;
	}
}
