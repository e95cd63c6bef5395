// The text tables: decoding, wrapping at the variant's width, brackets
// around inverse video, a stored 0 that ends a table early, and texts that
// leave the image.
#include <gtest/gtest.h>

#include "support.h"

namespace {

// Each test builds a small Database, lists it, and compares either the messages section alone or
// the whole output with text written out by hand. Cases that an ordinary database can express go
// through expect_listed, which lays out and lists in one step. Cases with bad addresses need the
// finished image, so they patch its words through point_text and list it with list_image. Output
// expected from a run that finishes is wrapped in completed, and from one that breaks off in
// stopped.
const std::string messages = section_titles[section_messages];

std::string line(char c, std::size_t n)
{
	return std::string(n, c);
}

struct Listed {
	const char *name;
	const Variant *v;
	bool inverse;
	// Raw encoded texts, so a case decides how each one ends: text supplies an end mark, while
	// chars and inverse need one added.
	std::vector<Bytes> texts;
	std::string body;
};

// Only the messages section is compared, so a row's body starts at the first "Message" heading and
// leaves out the title.
void expect_listed(const Listed &c)
{
	// EXPECT_EQ does not end the loop in the caller, so the trace is what tells which row failed.
	SCOPED_TRACE(c.name);
	Database db;
	db.messages = c.texts;
	EXPECT_EQ(in_section(list(db, *c.v, c.inverse), messages), completed(c.body, *c.v));
}

// The line breaks as soon as the column reaches the width, not when a further character arrives.
// So 79 characters give one newline and a blank line, while 80 give the wrap's newline as well,
// three in a row. A stored newline does not reset the column: 75 letters, four control characters
// and B make 80, and C wraps.
TEST(Text, DecodesAndWrapsAtTheScreenWidth)
{
	const Listed cases[] = {
		{"no texts", &edt80, false, {}, ""},
		{"empty text", &edt80, false, {text("")}, "Message   0\n\n\n"},
		{"texts in turn",
	         &edt80,
	         false,
	         {text("Zero"), text("One")},
	         "Message   0\nZero\n\nMessage   1\nOne\n\n"},
		{"79 characters", &edt80, false, {text(line('A', 79))}, "Message   0\n" + line('A', 79) + "\n\n"},
		{"80 characters", &edt80, false, {text(line('A', 80))}, "Message   0\n" + line('A', 80) + "\n\n\n"},
		{"81 characters", &edt80, false, {text(line('A', 81))}, "Message   0\n" + line('A', 80) + "\nA\n\n"},
		{"two full lines",
	         &edt80,
	         false,
	         {text(line('A', 160))},
	         "Message   0\n" + line('A', 80) + "\n" + line('A', 80) + "\n\n\n"},
		{"40 characters", &edt40, false, {text(line('A', 40))}, "Message   0\n" + line('A', 40) + "\n\n\n"},
		{"column starts afresh for each text",
	         &edt80,
	         false,
	         {text(line('A', 50)), text(line('B', 50))},
	         "Message   0\n" + line('A', 50) + "\n\nMessage   1\n" + line('B', 50) + "\n\n"},
		{"control characters take one column each",
	         &edt80,
	         false,
	         {text(line('A', 75) + "\x01\t\r\nBC")},
	         "Message   0\n" + line('A', 75) + "\x01\t\r\nB\nC\n\n"},
		{"inverse shown plain without the option",
	         &edt80,
	         false,
	         {inverse("DARK") + chars(" room") + Bytes{inverse_end_mark}},
	         "Message   0\nDARK room\n\n"},
	};
	for (const Listed &c : cases)
		expect_listed(c);
}

// A bracket is written when the video state of the byte just read differs from the one before, and
// the end mark counts too. That is why "go" followed by an inverse end mark shows "go[". After 38
// normal and 2 inverse characters the line is already full, so the closing bracket lands on the
// next line.
TEST(Text, BracketsInverseVideoWithTheOption)
{
	const Listed cases[] = {
		{"inverse then normal",
	         &edt80,
	         true,
	         {inverse("DARK") + text(" room")},
	         "Message   0\n[DARK] room\n\n"},
		{"normal end mark closes the stretch",
	         &edt80,
	         true,
	         {chars("go ") + inverse("NORTH") + Bytes{end_mark}},
	         "Message   0\ngo [NORTH]\n\n"},
		{"inverse end mark leaves it open",
	         &edt80,
	         true,
	         {chars("go ") + inverse("NORTH") + Bytes{inverse_end_mark}},
	         "Message   0\ngo [NORTH\n\n"},
		{"inverse end mark after normal text",
	         &edt80,
	         true,
	         {chars("go") + Bytes{inverse_end_mark}},
	         "Message   0\ngo[\n\n"},
		{"open stretch not carried to the next text",
	         &edt80,
	         true,
	         {inverse("A") + Bytes{inverse_end_mark}, inverse("B") + text("c")},
	         "Message   0\n[A\n\nMessage   1\n[B]c\n\n"},
		{"brackets take no column",
	         &edt80,
	         true,
	         {inverse("AB") + text(line('x', 78))},
	         "Message   0\n[AB]" + line('x', 78) + "\n\n\n"},
		{"bracket after a full line starts the next",
	         &edt40,
	         true,
	         {chars(line('n', 38)) + inverse("II") + text("nn")},
	         "Message   0\n" + line('n', 38) + "[II\n]nn\n\n"},
	};
	for (const Listed &c : cases)
		expect_listed(c);
}

// A stored 0 ends the whole table at once, without a message: the next
// title follows the last character, and the run goes on.
TEST(Text, StoredZeroEndsTheTable)
{
	struct Case {
		bool inverse;
		Bytes text2;
		// The part of message 2 before the 0; an inverse stretch open at that point gets no
		// closing bracket.
		std::string shown;
	};
	const Case cases[] = {
		{false, chars("Tw") + Bytes{0} + text("o"), "Tw"},
		{true, chars("Tw") + inverse("o") + Bytes{0} + text("o"), "Tw[o"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.shown);
		Database db;
		db.messages = {text("Zero"), text("One"), text("Two"), text("Three"), text("Four")};
		// Listed before message 2 is replaced, with the same inverse setting, to supply the title
		// and the later sections of the expected output.
		const std::string clean = list(db, edt80, c.inverse).out;
		db.messages[2] = c.text2;
		EXPECT_EQ(list(db, edt80, c.inverse),
		          completed(through_title(clean, messages) +
		                    "Message   0\nZero\n\nMessage   1\nOne\n\nMessage   2\n" + c.shown +
		                    clean.substr(clean.find("== Location descriptions ==\n\n"))));
	}
}

// Here at is an address as the program sees it, not an offset into the image; callers convert
// offsets with address.
void point_text(Bytes &image, std::size_t i, std::uint16_t at)
{
	// The header holds an address too, so the data address is taken off to index the image. This
	// fits only images laid out for edt80.
	std::size_t table = get_word(image, header::message_texts) - edt80.data_address;
	put_word(image, table + 2 * i, at);
}

// Every byte is read after all that comes before it was written, so a stop
// leaves exactly the text so far.
TEST(Text, StopsWhereATextLeavesTheImage)
{
	Database db;
	db.messages = {text("First"), text("Later")};
	const Bytes image = lay_out(db, edt80);
	const std::string title = through_title(list_image(image).out, messages);
	const std::string first = "Message   0\nFirst\n\nMessage   1\n";

	// Text 0 stays intact in these copies, so its listing proves the run got as far as text 1. The
	// appended bytes have no end mark, and the image stops right after them.
	Bytes runs_past = image, full_line = image, inverse_open = image;
	point_text(runs_past, 1, address(edt80, append(runs_past, chars("Last"))));
	point_text(full_line, 1, address(edt80, append(full_line, chars(line('L', 80)))));
	point_text(inverse_open, 1, address(edt80, append(inverse_open, inverse("Last"))));
	Bytes at_image_end = image, far_beyond = image, table_outside = image;
	point_text(at_image_end, 1, address(edt80, image.size()));
	point_text(far_beyond, 1, 0xffff);
	// Only the low end of the first pointer lies inside the image; its second byte is already
	// outside, so not even text 0 can be found.
	put_word(table_outside, header::message_texts, address(edt80, image.size() - 1));

	struct Case {
		const char *name;
		// A reference, so the patched images must outlive the table of cases.
		const Bytes &image;
		bool inverse;
		std::string listed;
	};
	// The heading is written before the pointer is read, so it appears even when no character
	// follows. The full line ends in a newline because the wrap comes before the next byte is
	// fetched.
	const Case cases[] = {
		{"text runs past the end", runs_past, false, first + "Last"},
		{"full line right at the end", full_line, false, first + line('L', 80) + "\n"},
		{"inverse stretch open at the end", inverse_open, true, first + "[Last"},
		{"text address at the image's end", at_image_end, false, first},
		{"text address far beyond", far_beyond, false, first},
		{"pointer table outside", table_outside, false, "Message   0\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(list_image(c.image, edt80, c.inverse), stopped(title + c.listed));
	}
}

// Neighbouring tables differ in length and every text is distinct, so a count or pointer taken
// from the wrong table changes a section.
TEST(Text, EachTableHasItsOwnCountPointerAndLabel)
{
	Database db;
	db.messages = {text("M0"), text("M1")};
	db.locations = {{text("L0"), {}}};
	db.objects = {{text("O0"), 1}, {text("O1"), 2}, {text("O2"), 3}};
	db.system_messages = {text("S0")};
	const Result r = list(db);
	EXPECT_EQ(in_section(r, messages), completed("Message   0\nM0\n\nMessage   1\nM1\n\n"));
	EXPECT_EQ(in_section(r, "Location descriptions"), completed("Location   0\nL0\n\n"));
	EXPECT_EQ(in_section(r, "Object descriptions"),
	          completed("Object   0\nO0\n\nObject   1\nO1\n\nObject   2\nO2\n\n"));
	EXPECT_EQ(in_section(r, "AdventureWriter messages"), completed("Message   0\nS0\n\n"));
}

}
