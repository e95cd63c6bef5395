// Where each object starts, and the display colours of the header.
#include "../format/decode.h"
#include "../writer/output.h"
#include "listing.h"

// Prints the header byte as a number, with no check or naming of its value.
void print_portable()
{
	out_num(read_byte(hdr_portable));
	out_str("\n\n");
}

void print_initial()
{
	// Header words hold game addresses; taking off offset_data gives a place in the image, where
	// object j's start is byte o + j.
	offset_t o = read_word(hdr_object_starts) - offset_data;
	int n = read_byte(hdr_objects);
	for (int j = 0; j < n; j++) {
		int b = read_byte(o + j);
		out_str("Object ");
		out_num(j);
		out_char(' ');
		const char *state = start_state(b);
		// Null means that the byte is a location number, not a named state.
		if (state != nullptr) {
			out_str(state);
		} else {
			out_str("at location ");
			out_num(b);
		}
		out_str("\n\n");
	}
}

namespace {

void print_color(const char *label, int value)
{
	out_str(label);
	out_num(value);
	// Null for a value without a name, which out_str could not measure.
	const char *name = color_name(value);
	out_str(" (");
	out_str(name != nullptr ? name : "unknown");
	out_str(")\n");
}

}

void print_colors()
{
	int text = read_byte(hdr_text_color);
	int screen = read_byte(hdr_screen_color);
	int border = read_byte(hdr_border_color);
	print_color("Border       ", border);
	print_color("Screen color ", screen);
	print_color("Text color   ", text);
	out_char('\n');
}
