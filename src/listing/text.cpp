// The four text tables: a count, a table of pointers, and complemented
// texts whose top bit marks inverse video.
#include "decode.h"
#include "output.h"

// A stored 0 is no character at all: it ends the whole table at once.
void print_text(int pointer_pos, int count_pos, const char *label)
{
	int n = read_byte(count_pos);
	for (int i = 0; i < n; i++) {
		out_str(label);
		out_char(' ');
		out_num(i);
		out_char('\n');
		offset_t table = read_word(pointer_pos) - offset_data;
		offset_t t = read_word(table + 2 * i) - offset_data;
		int column = 0;
		bool inverse = false;
		for (;; t++) {
			int s = read_byte(t);
			if (ends_table(s))
				return;
			bool marked = is_inverse(s);
			if (inverse_video && marked != inverse) {
				out_char(marked ? '[' : ']');
				inverse = marked;
			}
			int c = text_char(s);
			if (c == 0)
				break;
			out_char(c);
			if (++column == screen_width) {
				out_char('\n');
				column = 0;
			}
		}
		out_str("\n\n");
	}
}
