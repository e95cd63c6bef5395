// The tables of a database, one row each: the key every view names it by
// (the JSON document's, the checker's and the fault messages'), its
// section of the listing, the letter of its items' ids on the page, the
// keyword of its items in the game language, the header positions of its
// item count and of its address, and the label of its items.
#pragma once

#include "../image/image.h"
#include "header.h"
#include "titles.h"

enum table_id {
	table_vocabulary, table_messages, table_locations, table_movement, table_objects, table_object_starts,
	table_actions, table_statuses, table_portable, table_colors, table_system_messages, database_tables
};

struct table_row {
	const char *key;
	listing_section section;
	char page_letter;           // 0: its items have no ids of their own
	const char *keyword;        // null: set within other items or as settings
	int count_pos;              // -1: the table's end says where it ends
	int address_pos;            // -1: the value stands in the header itself
	const char *label;          // null: its items are listed without one
};

inline constexpr table_row tables[database_tables] = {
	{"vocabulary",       section_vocabulary,      'w', "word",     -1,                  hdr_vocabulary,     nullptr},
	{"messages",         section_messages,        'm', "message",  hdr_messages,        hdr_message_texts,  message_label},
	{"locations",        section_locations,       'l', "location", hdr_locations,       hdr_location_texts, location_label},
	{"movement",         section_movement,        'x', "exit",     hdr_locations,       hdr_movement,       location_label},
	{"objects",          section_objects,         'o', "object",   hdr_objects,         hdr_object_texts,   object_label},
	{"object_starts",    section_object_starts,   'p', nullptr,    hdr_objects,         hdr_object_starts,  object_label},
	{"action_table",     section_actions,         'a', "action",   -1,                  hdr_action_table,   nullptr},
	{"status_table",     section_statuses,        't', "status",   -1,                  hdr_status_table,   nullptr},
	{"portable_objects", section_portable,        0,   "portable", -1,                  hdr_portable,       nullptr},
	{"colors",           section_colors,          0,   nullptr,    -1,                  hdr_text_color,     nullptr},
	{"system_messages",  section_system_messages, 's', "system",   hdr_system_messages, hdr_system_texts,   message_label},
};
