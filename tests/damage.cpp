// Two of every item, so that each damage can keep some of its table.
#include "damage.h"

// Builds the small game the tests share and breaks one table in each of its copies. damages() lays
// the game out once, and its lambda gives every change a fresh copy and records the offset the
// change returns. Most changes append bytes and point the table at them, so that reading runs out
// at the image's end; others store an address outside the image. The offsets and kept counts hold
// for this game only: change an item here and they have to be worked out again.
Database whole_game()
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"SOUT", 2}, {"LAMP", 20}, {"*END", 255}};
	db.messages = {text("Hello."), text("Bye.")};
	db.locations = {{text("A cave."), {{1, 1}}}, {text("A hall."), {{2, 0}, {1, 0}}}};
	db.objects = {{text("A lamp"), 254}, {text("A key"), 1}};
	db.actions = {{1, 20, {4, 0}, {20, 0, 5}}, {2, 255, {}, {17, 0}}};
	db.statuses = {{255, 255, {10, 50}, {18, 0}}, {255, 255, {}, {5}}};
	db.system_messages = {text("Dark."), text("What now?")};
	db.portable = 2;
	return db;
}

std::size_t table_at(const Bytes &image, std::size_t header_pos)
{
	// The pointer holds an address, so the data address of edt80 is taken off; images in another
	// layout would need their own.
	return get_word(image, header_pos) - edt80.data_address;
}

// Where the address 0xffff lands in the image: 65535 - 6244 = 59291.
constexpr std::int64_t past_any_image = 0xffff - 6244;

std::vector<Damage> damages()
{
	const Bytes whole = lay_out(whole_game(), edt80);
	std::vector<Damage> all;
	auto damage = [&](const char *table, std::size_t kept, auto change) {
		Bytes image = whole;
		// Has to run before push_back, as it both edits the copy and gives the offset.
		std::int64_t offset = change(image);
		all.push_back({table, image, offset, kept});
	};
	damage("vocabulary", 1, [](Bytes &image) {
		// One whole entry, four letters and a number, then three letters of a second.
		put_word(image, header::vocabulary,
		         address(edt80, append(image, chars("NORT") + Bytes{1} + chars("SOU"))));
		return std::int64_t(image.size());
	});
	damage("messages", 1, [](Bytes &image) {
		put_word(image, table_at(image, header::message_texts) + 2, 0xffff);
		return past_any_image;
	});
	damage("locations", 1, [](Bytes &image) {
		put_word(image, table_at(image, header::location_texts) + 2,
		         address(edt80, append(image, chars("no end"))));
		return std::int64_t(image.size());
	});
	damage("objects", 0, [](Bytes &image) {
		// Two bytes before the data, so the offset is negative; this is why Damage::offset is
		// signed.
		put_word(image, header::object_texts, edt80.data_address - 2);
		return std::int64_t{-2};
	});
	damage("system_messages", 1, [](Bytes &image) {
		std::size_t table = table_at(image, header::system_texts);
		// Three of the four pointer bytes: the second pointer is cut and faults where it begins.
		std::size_t moved = append(image, Bytes{image[table], image[table + 1], image[table + 2]});
		put_word(image, header::system_texts, address(edt80, moved));
		return std::int64_t(moved + 2);
	});
	damage("movement", 1, [](Bytes &image) {
		// List 0 ends at the 255 and list 1 is read on from there, not from its own pointer: word
		// 2 without a destination.
		put_word(image, table_at(image, header::movement), address(edt80, append(image, Bytes{1, 1, 255, 2})));
		return std::int64_t(image.size());
	});
	damage("object_starts", 1, [](Bytes &image) {
		put_word(image, header::object_starts, address(edt80, append(image, Bytes{254})));
		return std::int64_t(image.size());
	});
	damage("action_table", 1, [](Bytes &image) {
		// Past the first entry of four bytes, then past the second one's verb and noun.
		put_word(image, table_at(image, header::action_table) + 4 + 2, 0xffff);
		return past_any_image;
	});
	damage("status_table", 1, [](Bytes &image) {
		// An empty condition list, then PLUS without its two parameters.
		put_word(image, table_at(image, header::status_table) + 4 + 2,
		         address(edt80, append(image, Bytes{255, 29})));
		return std::int64_t(image.size());
	});
	return all;
}
