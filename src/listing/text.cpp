// The four text tables: a count, a table of pointers, and complemented
// texts whose top bit marks inverse video.
#include "decode.h"
#include "output.h"

// Writes the characters from t on up to the first byte that needs more
// than writing its character: an end mark, a stored 0, a change of video
// with "-i", or the byte at the column limit. Returns how many it wrote.
static offset_t print_run(offset_t t, offset_t limit, bool inverse)
{
	char run[128];
	if (limit > static_cast<offset_t>(sizeof run))
		limit = sizeof run;
	const std::uint8_t *bytes = read_run(t, limit);
	offset_t k = 0;
	for (; k < limit; k++) {
		int s = bytes[k];
		if (ends_table(s) || text_char(s) == 0 || (inverse_video && is_inverse(s) != inverse))
			break;
		run[k] = static_cast<char>(text_char(s));
	}
	out_run(run, static_cast<std::size_t>(k));
	return k;
}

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
		for (;;) {
			offset_t written = print_run(t, screen_width - column, inverse);
			t += written;
			column += static_cast<int>(written);
			if (column == screen_width) {
				out_char('\n');
				column = 0;
				continue;
			}
			// The byte that stopped the run; past the image's end, the
			// read stops the run.
			int s = read_byte(t++);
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
