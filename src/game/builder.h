// Lays game databases out as EDT executables: the fixtures of the tests,
// the sample game, fuzz seeds and benchmark databases all come from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../format/header.h"
#include "../format/tables.h"

namespace builder {

using Bytes = std::vector<std::uint8_t>;

struct Variant {
	const char *file_name;
	std::size_t signature_at;   // file offset of the complemented signature
	std::size_t header_at;      // file offset of image byte 0
	std::uint16_t data_address; // game address of image byte 0
	int width;
};

inline constexpr Variant edt80{"EDT80.EXE", 6693, 11156, 6244, 80};
inline constexpr Variant edt40{"EDT40.EXE", 5893, 10356, 5444, 40};

// Texts, stored complemented; the top bit of a character marks inverse video.
inline constexpr std::uint8_t end_mark = 255;         // a normal character 0
inline constexpr std::uint8_t inverse_end_mark = 127; // an inverse character 0
Bytes chars(std::string_view s);                      // normal characters, no end mark
Bytes inverse(std::string_view s);                    // inverse characters, no end mark
Bytes text(std::string_view s);                       // normal characters and the end mark
Bytes operator+(Bytes a, const Bytes &b);

struct Word {
	std::string text; // four characters
	std::uint8_t number;
};

struct Exit {
	std::uint8_t word, to;
};

struct Location {
	Bytes description;
	std::vector<Exit> exits;
};

struct Object {
	Bytes description;
	std::uint8_t start; // a location, or 252 not created, 253 worn, 254 carried
};

struct Entry {
	std::uint8_t verb, noun;
	Bytes conditions, actions; // codes and parameters; each list gets its 255
};

// The tables of a database, in the order a fresh layout writes them.
enum Table {
	vocabulary_table,
	message_table,
	location_text_table,
	object_text_table,
	system_table,
	movement_table,
	object_start_table,
	action_table,
	status_table,
	table_count,
};
// The order is the table of tables' own.
static_assert(table_built(vocabulary_table) == table_vocabulary && table_built(message_table) == table_messages &&
              table_built(location_text_table) == table_locations && table_built(object_text_table) == table_objects &&
              table_built(system_table) == table_system_messages && table_built(movement_table) == table_movement &&
              table_built(object_start_table) == table_object_starts && table_built(action_table) == table_actions &&
              table_built(status_table) == table_statuses && table_built(table_count) == -1);

// A whole database. The counts in the header follow the sizes of the lists.
// A text is its stored bytes through its end byte; an empty one is counted
// but not stored, as every text after one ended by a stored 0 must be.
struct Database {
	std::uint8_t text_color = 7, screen_color = 0, border_color = 0;
	std::uint8_t portable = 0;
	std::vector<Word> vocabulary = {{"*END", 255}}; // laid as given, end entry included
	std::vector<Bytes> messages;
	std::vector<Location> locations;
	std::vector<Object> objects;
	std::vector<Entry> actions, statuses;
	std::vector<Bytes> system_messages;
	int lines[table_count] = {}; // where each table's first item stands in its source, if it has one
};

// The header's positions as the builder counts them, in sizes.
namespace header {
inline constexpr std::size_t text_color = hdr_text_color, screen_color = hdr_screen_color;
inline constexpr std::size_t border_color = hdr_border_color, portable = hdr_portable, objects = hdr_objects;
inline constexpr std::size_t locations = hdr_locations, messages = hdr_messages;
inline constexpr std::size_t system_messages = hdr_system_messages, action_table = hdr_action_table;
inline constexpr std::size_t status_table = hdr_status_table, object_texts = hdr_object_texts;
inline constexpr std::size_t location_texts = hdr_location_texts, message_texts = hdr_message_texts;
inline constexpr std::size_t system_texts = hdr_system_texts, movement = hdr_movement;
inline constexpr std::size_t vocabulary = hdr_vocabulary, object_starts = hdr_object_starts;
inline constexpr std::size_t size = hdr_size;
}

Bytes lay_out(const Database &db, const Variant &v);

// The pieces of a layout. lay_table appends one table at the image's end
// and points the header at it; put_settings writes the header's colours,
// portable count and item counts. Neither checks the 16-bit addresses:
// fits says whether every byte of the image has a game address.
void lay_table(Bytes &image, const Variant &v, const Database &db, int table);
// Texts and lists are stored once: an identical one, or one that is the
// tail of another, points at the stored bytes, as lists of entries at
// successive bytes of one long list do. A layout that lays several tables
// with one Stored shares them across the tables.
// With overlaps, a table's texts or lists are laid as one short string
// that holds them all: an item inside another points into it, and items
// share the bytes where the end of one is the start of the next.
struct Stored {
	std::unordered_map<std::uint64_t, std::size_t> tails; // a tail's hash and length: where it stands
	bool overlaps = false;
	// Tails that start here or later are not kept: a layout that asks only
	// whether it fits has passed the addresses once it holds bytes there.
	std::size_t keep_below = static_cast<std::size_t>(-1);
	// The tails of the layout this one is tried on, looked in first and
	// never changed: a trial shares them without a copy.
	const Stored *under = nullptr;
	// The sizes of the items a layout looks for, once known: a tail of
	// another size is never found, so it is not kept.
	std::vector<bool> sizes;
};
// The hash of an item's bytes: each byte plus one, times 0x100000001b3 to
// the power of its distance from the first byte, or with from_last from
// the last; the sum of them.
std::uint64_t bytes_hash(const Bytes &bytes, bool from_last);
// The sizes of the texts and lists of db, which its layouts look for.
void look_for(Stored &stored, const Database &db);
void lay_table(Bytes &image, const Variant &v, const Database &db, int table, Stored &pool);
// Where an item already stands in the image as stored, else not_stored;
// and the tails of bytes just stored at at, for later items to find.
inline constexpr std::size_t not_stored = static_cast<std::size_t>(-1);
std::size_t find_stored(const Bytes &image, const Stored &stored, const Bytes &item);
void keep_tails(Stored &stored, const Bytes &bytes, std::size_t at);
// The items appended as one string that holds them all; where each stands.
std::vector<std::size_t> store_overlapping(Bytes &image, Stored &pool, const std::vector<const Bytes *> &items);
void put_settings(Bytes &image, const Database &db);
bool fits(const Bytes &image, const Variant &v);
std::size_t address_limit(const Variant &v); // image bytes that game addresses reach

// Whether two databases hold the same content in one table, counts included.
bool same_table(const Database &a, const Database &b, int table);

// Raw access to an image, for the faults no database description can hold.
std::uint16_t address(const Variant &v, std::size_t image_offset);
void put_byte(Bytes &image, std::size_t at, std::uint8_t value);
void put_word(Bytes &image, std::size_t at, std::uint16_t value);
std::size_t append(Bytes &image, const Bytes &bytes); // returns where they start
std::uint16_t get_word(const Bytes &image, std::size_t at);

// The whole EDT executable around an image: zero filler, the signature
// complemented at the variant's offset, the image from its header offset.
Bytes edt_file(const Bytes &image, const Variant &v);
void write_file(const std::string &path, const Bytes &bytes);

}
