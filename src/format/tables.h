// The tables of a database, one row each: the key every view names it by
// (the JSON document's, the checker's and the fault messages'), its
// section of the listing, the id of its section on the page and the letter
// of its items' ids there, the keyword of its items in the game language,
// the header positions of its item count and of its address, the label of
// its items, and its place in the builder's order of laying tables out.
#pragma once

#include "../image/image.h"
#include "header.h"
#include "titles.h"

enum table_id {
	table_vocabulary,
	table_messages,
	table_locations,
	table_movement,
	table_objects,
	table_object_starts,
	table_actions,
	table_statuses,
	table_portable,
	table_colors,
	table_system_messages,
	database_tables
};

struct table_row {
	const char *key;
	listing_section section;
	char page_letter;    // 0: its items have no ids of their own
	const char *keyword; // null: set within other items or as settings
	int count_pos;       // -1: the table's end says where it ends
	int address_pos;     // -1: the value stands in the header itself
	const char *label;   // null: its items are listed without one
	const char *page_id;
	int build_order; // -1: set in the header, not laid out as a table
};

// clang-format off
inline constexpr table_row tables[database_tables] = {
	{"vocabulary",       section_vocabulary,      'w', "word",     -1,                  hdr_vocabulary,     nullptr,        "vocabulary",       0},
	{"messages",         section_messages,        'm', "message",  hdr_messages,        hdr_message_texts,  message_label,  "messages",         1},
	{"locations",        section_locations,       'l', "location", hdr_locations,       hdr_location_texts, location_label, "locations",        2},
	{"movement",         section_movement,        'x', "exit",     hdr_locations,       hdr_movement,       location_label, "movement",         5},
	{"objects",          section_objects,         'o', "object",   hdr_objects,         hdr_object_texts,   object_label,   "objects",          3},
	{"object_starts",    section_object_starts,   'p', nullptr,    hdr_objects,         hdr_object_starts,  object_label,   "object-starts",    6},
	{"action_table",     section_actions,         'a', "action",   -1,                  hdr_action_table,   nullptr,        "actions",          7},
	{"status_table",     section_statuses,        't', "status",   -1,                  hdr_status_table,   nullptr,        "statuses",         8},
	{"portable_objects", section_portable,        0,   "portable", -1,                  hdr_portable,       nullptr,        "portable",        -1},
	{"colors",           section_colors,          0,   nullptr,    -1,                  hdr_text_color,     nullptr,        "colors",          -1},
	{"system_messages",  section_system_messages, 's', "system",   hdr_system_messages, hdr_system_texts,   message_label,  "system-messages",  4},
};
// clang-format on

// The row of the table that the builder lays out order-th, or -1.
constexpr int table_built(int order)
{
	for (int t = 0; t < database_tables; t++)
		if (tables[t].build_order == order)
			return t;
	return -1;
}
