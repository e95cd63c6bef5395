// bench_gen KIND BYTES FILE: lays out a database whose listing runs to
// about BYTES bytes, as the EDT80 file FILE. The kinds:
//   text    every text of the four tables points at one long text, which
//           runs on past the 16-bit addresses, an inverse word in every 29
//   brackets  the same with every seventh word inverse: with "-i", a
//           bracket every few words
//   table   a long movement table and entries with long lists of their own
//   shared  thousands of entries sharing one list of named and unnamed codes
//   unnamed thousands of entries sharing one list of unnamed codes alone
//   map     a game of BYTES locations (up to 255) laid out like a map
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "../src/game/builder.h"
#include "map_game.h"

using namespace builder;

namespace {

const Variant &v = edt80;

// Bytes of listing for one entry of each shared list, as measured.
constexpr std::size_t per_shared_entry = 245000;
constexpr std::size_t per_unnamed_entry = 428000;

// Parameters of the named codes.
int condition_parameters(int c)
{
	return c < 13 ? 1 : 2;
}

int action_parameters(int a)
{
	return a < 13 ? 0 : a == 25 || a == 26 || a >= 29 ? 2 : 1;
}

// A list of the named codes from first to last, each with its parameters.
Bytes named(int first, int last, int (*parameters)(int), std::uint8_t value)
{
	Bytes list;
	for (int k = first; k <= last; k++) {
		list.push_back(static_cast<std::uint8_t>(k));
		for (int p = 0; p < parameters(k); p++)
			list.push_back(static_cast<std::uint8_t>(value + 3 * p));
	}
	return list;
}

Database small_game()
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"SOUT", 2}, {"LAMP", 3}, {"TAKE", 4}, {"DROP", 5}, {"*END", 255}};
	db.messages = {text("A message.")};
	db.locations = {{text("A room."), {{1, 0}}}};
	db.objects = {{text("A lamp."), 0}};
	db.system_messages = {text("A system message.")};
	return db;
}

// Words of ordinary prose, one in every so many in inverse video.
Bytes long_text(std::size_t length, std::size_t every)
{
	static const char *const words[] = {"the",  "lamp", "flickers", "in",       "a",   "cold",  "draught",
	                                    "from", "the",  "north",    "passage,", "and", "water", "drips."};
	Bytes t;
	for (std::size_t k = 0; t.size() < length; k++) {
		std::string w = std::string(words[k % 14]) + " ";
		t = t + (k % every == every - 1 ? inverse(w) : chars(w));
	}
	t.resize(length);
	return t + Bytes{end_mark};
}

// Each of the 4 x 255 texts repeats the one text, wrapped at 80 columns.
Bytes text_heavy(std::size_t bytes, std::size_t every)
{
	Database db = small_game();
	db.messages.assign(255, text("m"));
	db.system_messages.assign(255, text("s"));
	db.locations.assign(255, Location{text("l"), {}});
	db.objects.assign(255, Object{text("o"), 252});
	Bytes image = lay_out(db, v);
	std::size_t length = bytes / 1020 * 80 / 81;
	std::uint16_t at = address(v, append(image, long_text(length, every)));
	for (std::size_t table :
	     {header::message_texts, header::location_texts, header::object_texts, header::system_texts})
		for (std::size_t i = 0; i < 255; i++)
			put_word(image, get_word(image, table) - v.data_address + 2 * i, at);
	return image;
}

// Exit lines are about 27 bytes; the movement table runs on past the
// 16-bit addresses, all lists one after another from the first pointer.
Bytes table_heavy(std::size_t bytes)
{
	Database db = small_game();
	db.locations.assign(255, Location{text("l"), {}});
	for (int e = 0; e < 24; e++) {
		Entry entry{static_cast<std::uint8_t>(1 + e % 5), static_cast<std::uint8_t>(1 + e % 3), {}, {}};
		for (int k = 0; k < 16; k++) {
			std::uint8_t value = static_cast<std::uint8_t>(e * 16 + k);
			entry.conditions = entry.conditions + named(0, 15, condition_parameters, value);
			entry.actions = entry.actions + named(0, 32, action_parameters, value);
		}
		(e % 2 ? db.statuses : db.actions).push_back(entry);
	}
	Bytes image = lay_out(db, v);
	std::size_t exits = bytes / 27 / 255;
	std::uint16_t at = address(v, image.size());
	for (int j = 0; j < 255; j++) {
		for (std::size_t k = 0; k < exits; k++)
			append(image,
			       Bytes{static_cast<std::uint8_t>(1 + k % 5), static_cast<std::uint8_t>(k * 13 % 256)});
		image.push_back(255);
	}
	std::uint16_t movement = get_word(image, header::movement);
	put_word(image, movement - v.data_address, at);
	return image;
}

// One entry's long lists, shared by as many entries as the listing needs.
Bytes shared_list(std::size_t bytes, const Entry &entry, std::size_t per_entry)
{
	Database db = small_game();
	db.actions = {entry};
	db.statuses = {entry};
	Bytes image = lay_out(db, v);
	std::size_t entries = bytes / per_entry / 2 + 1;
	for (std::size_t table : {header::action_table, header::status_table}) {
		std::size_t first = get_word(image, table) - v.data_address;
		Bytes one(image.begin() + static_cast<std::ptrdiff_t>(first),
		          image.begin() + static_cast<std::ptrdiff_t>(first) + 4);
		std::size_t moved = image.size();
		for (std::size_t e = 0; e < entries; e++)
			append(image, one);
		image.push_back(0);
		put_word(image, table, address(v, moved));
	}
	address(v, image.size());
	return image;
}

// Every condition and action code, named or not.
Entry mixed_codes()
{
	Entry entry{4, 3, {}, {}};
	for (int r = 0; r < 40; r++) {
		entry.conditions = entry.conditions + named(0, 15, condition_parameters, 200);
		for (int k = 16; k < 255; k += 3)
			entry.conditions.push_back(static_cast<std::uint8_t>(k));
		entry.actions = entry.actions + named(0, 32, action_parameters, 9);
		for (int k = 33; k < 255; k += 2)
			entry.actions.push_back(static_cast<std::uint8_t>(k));
	}
	return entry;
}

// Only the codes past the table of conditions and actions, which name no
// row and take no parameters.
Entry unnamed_codes()
{
	Entry entry{4, 3, {}, {}};
	for (int r = 0; r < 40; r++) {
		for (int k = 49; k < 255; k++)
			entry.conditions.push_back(static_cast<std::uint8_t>(k));
		for (int k = 33; k < 255; k++)
			entry.actions.push_back(static_cast<std::uint8_t>(k));
	}
	return entry;
}

}

int main(int argc, char **argv)
{
	if (argc != 4) {
		std::fprintf(stderr, "usage: bench_gen text|brackets|table|shared|unnamed|map BYTES FILE\n");
		return 1;
	}
	try {
		std::size_t bytes = std::strtoull(argv[2], nullptr, 10);
		std::string kind = argv[1];
		Bytes image =
			kind == "text"       ? text_heavy(bytes, 29)
			: kind == "brackets" ? text_heavy(bytes, 7)
			: kind == "table"    ? table_heavy(bytes)
			: kind == "shared"   ? shared_list(bytes, mixed_codes(), per_shared_entry)
			: kind == "unnamed"  ? shared_list(bytes, unnamed_codes(), per_unnamed_entry)
			: kind == "map"
				? lay_out(map_game::game(static_cast<int>(std::min<std::size_t>(bytes, 255)), 16), v)
				: throw std::invalid_argument("no kind " + kind);
		write_file(argv[3], edt_file(image, v));
	} catch (const std::exception &e) {
		std::fprintf(stderr, "bench_gen: %s\n", e.what());
		return 1;
	}
	return 0;
}
