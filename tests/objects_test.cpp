// Where each object starts, and the three display colours with their names.
#include <gtest/gtest.h>

#include "support.h"

namespace {

const std::string starts = section_titles[section_object_starts];
const std::string colors = section_titles[section_colors];

Database objects(const Bytes &start_bytes)
{
	Database db;
	for (std::uint8_t b : start_bytes)
		db.objects.push_back({text("Thing"), b});
	return db;
}

TEST(Objects, ListsEachStartByItsMeaning)
{
	EXPECT_EQ(in_section(list(objects({254, 3, 252, 253, 255, 0, 251})), starts),
	          completed("Object   0 carried\n\n"
	                    "Object   1 at location   3\n\n"
	                    "Object   2 not created\n\n"
	                    "Object   3 worn\n\n"
	                    "Object   4 at location 255\n\n"
	                    "Object   5 at location   0\n\n"
	                    "Object   6 at location 251\n\n"));
}

// Without objects the table is never read, wherever its address points.
TEST(Objects, ZeroObjectsReadNoTable)
{
	for (std::uint16_t outside : {std::uint16_t{0}, std::uint16_t{0xffff}}) {
		Bytes image = lay_out(Database{}, edt80);
		put_word(image, header::object_starts, outside);
		EXPECT_EQ(in_section(list_image(image), starts), completed(""));
	}
}

// Each byte is read before its object's line, so a table running past the
// image's end leaves the objects before the missing byte complete.
TEST(Objects, StopsAtTheFirstStartOutsideTheImage)
{
	struct Cut {
		const char *name;
		Bytes table; // the start table as the image's last bytes
		std::string listed;
	};
	const Cut cases[] = {
		{"past the second", {254, 3}, "Object   0 carried\n\nObject   1 at location   3\n\n"},
		{"past the first", {253}, "Object   0 worn\n\n"},
		{"the whole table", {}, ""},
	};
	const Database db = objects({1, 2, 3});
	const std::string title = through_title(list(db).out, starts);
	for (const Cut &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes image = lay_out(db, edt80);
		put_word(image, header::object_starts, address(edt80, append(image, c.table)));
		EXPECT_EQ(list_image(image), stopped(title + c.listed));
	}

	Bytes below = lay_out(db, edt80);
	put_word(below, header::object_starts, static_cast<std::uint16_t>(edt80.data_address - 1));
	EXPECT_EQ(list_image(below), stopped(title));
}

// Border first, then screen, then text, each number with its name.
TEST(Colors, ListsBorderScreenAndTextWithTheirNames)
{
	struct Shown {
		std::uint8_t text, screen, border;
		std::string body;
	};
	const Shown cases[] = {
		{15, 1, 0, "Border         0 (black)\nScreen color   1 (blue)\nText color    15 (white)\n\n"},
		{4, 3, 2, "Border         2 (green)\nScreen color   3 (cyan)\nText color     4 (red)\n\n"},
		{7, 6, 5, "Border         5 (magenta)\nScreen color   6 (brown)\nText color     7 (light gray)\n\n"},
		{10, 9, 8,
	         "Border         8 (dark gray)\nScreen color   9 (light blue)\nText color    10 (light green)\n\n"},
		{13, 12, 11,
	         "Border        11 (light cyan)\nScreen color  12 (light red)\nText color    13 (light magenta)\n\n"},
		{16, 255, 14, "Border        14 (yellow)\nScreen color 255 (unknown)\nText color    16 (unknown)\n\n"},
	};
	for (const Shown &c : cases) {
		SCOPED_TRACE(c.body);
		Database db;
		db.text_color = c.text;
		db.screen_color = c.screen;
		db.border_color = c.border;
		EXPECT_EQ(in_section(list(db), colors), completed(c.body));
	}
}

}
