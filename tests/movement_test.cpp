// The movement table: each location's exits by word and destination, the
// walk through all lists from the first pointer, and where a walk that
// leaves the image stops.
#include <gtest/gtest.h>

#include "support.h"

namespace {

const std::string movement = section_titles[section_movement];

// Words 1 NORT and 3 SOUT, word 5 with the two characters UP; word 2 has
// no entry.
Database rooms(std::vector<Location> locations)
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"SOUT", 3}, {std::string("UP\0\0", 4), 5}, {"*END", 255}};
	db.locations = std::move(locations);
	return db;
}

Location room(std::vector<Exit> exits)
{
	return {text("Room"), std::move(exits)};
}

struct Listed {
	const char *name;
	std::vector<Location> locations;
	std::string body;
};

TEST(Movement, ListsEveryExitUnderTheFirst)
{
	const Listed cases[] = {
		{"no locations", {}, ""},
		{"no exits", {room({})}, "Location   0   \n\n"},
		{"two exits",
	         {room({{1, 4}, {3, 2}})},
	         "Location   0   NORT to   4\n"
	         "               SOUT to   2\n\n"},
		{"word without entry", {room({{2, 4}})}, "Location   0    to   4\n\n"},
		{"two-character word", {room({{5, 4}})}, "Location   0   UP to   4\n\n"},
		{"destination 255 ends nothing",
	         {room({{1, 255}, {3, 2}})},
	         "Location   0   NORT to 255\n"
	         "               SOUT to   2\n\n"},
		{"locations in turn",
	         {room({{3, 1}}), room({}), room({{5, 0}, {1, 1}})},
	         "Location   0   SOUT to   1\n\n"
	         "Location   1   \n\n"
	         "Location   2   UP to   0\n"
	         "               NORT to   1\n\n"},
	};
	for (const Listed &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(in_section(list(rooms(c.locations)), movement), completed(c.body));
	}
}

// Only the first pointer is followed: later lists are found by walking the
// earlier ones, and a walk begun too far on reads the bytes after the last
// list, here the object start table, as further lists.
TEST(Movement, WalksOnFromTheFirstList)
{
	Database db = rooms({room({{1, 4}}), room({}), room({{3, 2}, {5, 1}})});
	db.objects = {{text("Lamp"), 1}, {text("Coin"), 9}, {text("Rope"), 255}};
	Bytes image = lay_out(db, edt80);
	std::size_t table = get_word(image, header::movement) - edt80.data_address;

	Bytes later_pointers_outside = image;
	put_word(later_pointers_outside, table + 2, 0);
	put_word(later_pointers_outside, table + 4, 0xffff);
	EXPECT_EQ(in_section(list_image(later_pointers_outside), movement), completed("Location   0   NORT to   4\n\n"
	                                                                              "Location   1   \n\n"
	                                                                              "Location   2   SOUT to   2\n"
	                                                                              "               UP to   1\n\n"));

	Bytes begun_at_second_list = image;
	put_word(begun_at_second_list, table, get_word(image, table + 2));
	EXPECT_EQ(in_section(list_image(begun_at_second_list), movement), completed("Location   0   \n\n"
	                                                                            "Location   1   SOUT to   2\n"
	                                                                            "               UP to   1\n\n"
	                                                                            "Location   2   NORT to   9\n\n"));
}

// Both pointers are read before the location count is looked at, the list
// itself only for a location.
TEST(Movement, ReadsBothPointersEvenWithoutLocations)
{
	const Bytes image = lay_out(rooms({}), edt80);
	const std::string title = through_title(list_image(image).out, movement);
	std::size_t table = get_word(image, header::movement) - edt80.data_address;

	Bytes list_outside = image;
	put_word(list_outside, table, 0);
	EXPECT_EQ(in_section(list_image(list_outside), movement), completed(""));

	Bytes table_at_last_byte = image;
	put_word(table_at_last_byte, header::movement, address(edt80, image.size() - 1));
	EXPECT_EQ(list_image(table_at_last_byte), stopped(title));

	Bytes table_below_image = image;
	put_word(table_below_image, header::movement, static_cast<std::uint16_t>(edt80.data_address - 1));
	EXPECT_EQ(list_image(table_below_image), stopped(title));
}

// The exit lists moved to the image's end, behind a one-entry pointer table.
Bytes lists_at_end(const Database &db, const Bytes &lists)
{
	Bytes image = lay_out(db, edt80);
	std::size_t table = append(image, Bytes{0, 0});
	put_word(image, header::movement, address(edt80, table));
	put_word(image, table, address(edt80, image.size()));
	append(image, lists);
	return image;
}

TEST(Movement, ListEndingAtTheLastByteIsComplete)
{
	EXPECT_EQ(in_section(list_image(lists_at_end(rooms({room({})}), Bytes{1, 4, 255})), movement),
	          completed("Location   0   NORT to   4\n\n"));
}

TEST(Movement, StopsWhereTheListsLeaveTheImage)
{
	struct Cut {
		const char *name;
		std::size_t locations;
		Bytes lists;
		std::string listed;
	};
	const Cut cases[] = {
		{"first list byte", 1, {}, "Location   0   "},
		{"first destination", 1, {1}, "Location   0   "},
		{"later word", 1, {1, 4}, "Location   0   NORT to   4\n"},
		{"later destination", 1, {1, 4, 3}, "Location   0   NORT to   4\n"},
		{"after destination 255", 1, {1, 255}, "Location   0   NORT to 255\n"},
		{"count past the lists", 2, {1, 4, 255}, "Location   0   NORT to   4\n\nLocation   1   "},
	};
	for (const Cut &c : cases) {
		SCOPED_TRACE(c.name);
		Database db = rooms(std::vector<Location>(c.locations, room({})));
		std::string title = through_title(list(db).out, movement);
		EXPECT_EQ(list_image(lists_at_end(db, c.lists)), stopped(title + c.listed));
	}
}

}
