// The movement table: every location's exits as (word, destination) pairs
// ending with 255, all lists one after another from the first pointer.
#include "decode.h"
#include "output.h"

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
			if (exit > 0)
				out_blanks(15);
			out_run(Voc[w].text, Voc[w].length);
			out_str(" to ");
			out_num(d);
			out_char('\n');
			r += 2;
			w = read_byte_inline(r);
		}
		out_char('\n');
		r++;
	}
}
