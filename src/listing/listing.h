// The listers: each writes the body of one section of the listing.
#pragma once

#include <cstdint>

#include "../format/codes.h"
#include "../image/image.h"

struct voc_entry {
	char text[5];        // four decoded characters and a terminating zero
	std::uint8_t length; // characters before the first zero, which ends the text shown
	std::uint8_t filled; // set once a word has been recorded for this number
};

// Word number to the text shown for it; filled once by get_vocabulary.
extern voc_entry Voc[256];

void print_title(const char *title);
void get_vocabulary();
void print_vocabulary();
void print_text(int pointer_pos, int count_pos, const char *label);
void print_movement();
void print_initial();
void print_portable();
void print_colors();
void print_reponse(int pointer_pos);
offset_t print_token(offset_t address, int base);
