// The vocabulary: five-byte entries of four complemented characters and a
// word number, ending with the first entry numbered 255.
#include "../format/decode.h"
#include "../writer/output.h"
#include "listing.h"

voc_entry Voc[256];

// Each number keeps the first word stored with it, so synonyms show as
// the first of them.
void get_vocabulary()
{
	for (offset_t e = read_word(hdr_vocabulary) - offset_data;; e += 5) {
		int n = read_byte(e + 4);
		if (!Voc[n].filled) {
			Voc[n].filled = 1;
			for (int k = 0; k < 4; k++)
				Voc[n].text[k] = static_cast<char>(word_char(read_byte(e + k)));
			while (Voc[n].text[Voc[n].length] != '\0')
				Voc[n].length++;
		}
		if (n == list_end)
			return;
	}
}

void print_vocabulary()
{
	for (offset_t e = read_word(hdr_vocabulary) - offset_data;; e += 5) {
		for (int k = 0; k < 4; k++)
			out_char(word_char(read_byte(e + k)));
		int n = read_byte(e + 4);
		out_str("  ");
		out_num(n);
		out_char('\n');
		if (n == list_end) {
			out_char('\n');
			return;
		}
	}
}
