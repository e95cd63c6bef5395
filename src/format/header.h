// Where the database header keeps each of its fields: image offsets of
// the colour bytes, the item counts and the tables' addresses.
#pragma once

constexpr int hdr_text_color = 1;
constexpr int hdr_screen_color = 2;
constexpr int hdr_border_color = 3;
constexpr int hdr_portable = 4;
constexpr int hdr_objects = 5;
constexpr int hdr_locations = 6;
constexpr int hdr_messages = 7;
constexpr int hdr_system_messages = 8;
constexpr int hdr_action_table = 9;
constexpr int hdr_status_table = 11;
constexpr int hdr_object_texts = 13;
constexpr int hdr_location_texts = 15;
constexpr int hdr_message_texts = 17;
constexpr int hdr_system_texts = 19;
constexpr int hdr_movement = 21;
constexpr int hdr_vocabulary = 23;
constexpr int hdr_object_starts = 25;
constexpr int hdr_size = 27; // the header's bytes, the first table's earliest place
