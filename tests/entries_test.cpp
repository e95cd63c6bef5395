// The vocabulary action table and the status table: each entry's verb and
// noun, its conditions and actions by name with their parameters, and what
// stands on standard output when an entry or list leads outside the image.
#include <gtest/gtest.h>

#include "support.h"

namespace {

// Both titles are taken from section_titles by index, and the tests use them to pick one table's
// section out of the full listing, so no title is spelled a second time here.
const std::string action_table = section_titles[section_actions];
const std::string status_table = section_titles[section_statuses];

// Words 1 NORT, 14 GET with a blank, 20 LAMP; words 2 and 3 have no entry.
Database game()
{
	Database db;
	// The blank in "GET " is one of the word's four characters, which is why the listings show two
	// blanks between GET and LAMP: the stored one and the separator. A number without an entry
	// prints as nothing but keeps its separators, so verb 2 with noun 3 begins the line with two
	// blanks. The word numbered 255 ends the vocabulary.
	db.vocabulary = {{"NORT", 1}, {"GET ", 14}, {"LAMP", 20}, {"*END", 255}};
	return db;
}

// One case: the entries given to a table, and the text expected beneath its title. An Entry holds
// verb, noun, condition bytes and action bytes; each byte list is flat, a code followed directly
// by its parameters, so {4, 5, 9, 5} is PRESENT 5 and then NOTCARR 5.
struct Listed {
	const char *name;
	std::vector<Entry> entries;
	std::string body;
};

// Conditions have codes 0 to 15, and a larger code in a condition list runs on into the actions:
// 36 is action 20, GET, and 48 is action 32, SOUND, while 49 names no row and prints as ?49. Such
// a code takes no parameters, so the byte after it is the next code. In an action list the count
// starts at the actions, so ?33 is the first without a row. A 255 in a parameter's place is a
// value, not the list's end: {13, 200, 255, 0, 255} is EQ 200 255, then AT 255.
const Listed listed[] = {
	{"first verb 0", {}, ""},
	{"conditions and actions",
         {{14, 20, {4, 5, 9, 5}, {20, 5, 5}}},
         "GET  LAMP conds PRESENT   5 \n"
         "                NOTCARR   5 \n"
         "          acts  GET       5 \n"
         "                OK      \n"
         "\n"},
	{"empty lists, entries in turn",
         {{1, 20, {}, {}}, {14, 20, {}, {5}}},
         "NORT LAMP conds \n"
         "          acts  \n"
         "\n"
         "GET  LAMP conds \n"
         "          acts  OK      \n"
         "\n"},
	{"parameters 200 and 255",
         {{14, 20, {13, 200, 255, 0, 255}, {29, 255, 200}}},
         "GET  LAMP conds EQ      200 255 \n"
         "                AT      255 \n"
         "          acts  PLUS    255 200 \n"
         "\n"},
	{"condition codes naming actions",
         {{14, 20, {36, 7, 21, 48, 1, 2}, {}}},
         "GET  LAMP conds GET       7 \n"
         "                OK      \n"
         "                SOUND     1   2 \n"
         "          acts  \n"
         "\n"},
	{"codes naming no row",
         {{14, 20, {49, 5, 3, 254}, {33, 201, 0}}},
         "GET  LAMP conds ?49     \n"
         "                ABSENT    3 \n"
         "                ?254    \n"
         "          acts  ?33     \n"
         "                ?201    \n"
         "                INVEN   \n"
         "\n"},
	{"words without entry",
         {{2, 3, {0, 1, 1, 2}, {}}, {14, 2, {}, {}}},
         "  conds AT        1 \n"
         "                NOTAT     2 \n"
         "          acts  \n"
         "\n"
         "GET   conds \n"
         "          acts  \n"
         "\n"},
	{"every code",
         {{14,
           20,
           {0, 0, 1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8, 8,
            9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15},
           {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 13, 14, 14, 15, 15, 16,
            16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 25, 25,
            26, 26, 26, 27, 27, 28, 28, 29, 29, 29, 30, 30, 30, 31, 31, 31, 32, 32, 32}}},
         "GET  LAMP conds AT        0 \n"
         "                NOTAT     1 \n"
         "                ATGT      2 \n"
         "                ATLT      3 \n"
         "                PRESENT   4 \n"
         "                ABSENT    5 \n"
         "                WORN      6 \n"
         "                NOTWORN   7 \n"
         "                CARRIED   8 \n"
         "                NOTCARR   9 \n"
         "                CHANCE   10 \n"
         "                ZERO     11 \n"
         "                NOTZERO  12 \n"
         "                EQ       13  13 \n"
         "                GT       14  14 \n"
         "                LT       15  15 \n"
         "          acts  INVEN   \n"
         "                DESC    \n"
         "                QUIT    \n"
         "                END     \n"
         "                DONE    \n"
         "                OK      \n"
         "                ANYKEY  \n"
         "                SAVE    \n"
         "                LOAD    \n"
         "                TURNS   \n"
         "                SCORE   \n"
         "                CLS     \n"
         "                DROPALL \n"
         "                PAUSE    13 \n"
         "                SCREEN   14 \n"
         "                TEXT     15 \n"
         "                BORDER   16 \n"
         "                GOTO     17 \n"
         "                MESSAGE  18 \n"
         "                REMOVE   19 \n"
         "                GET      20 \n"
         "                DROP     21 \n"
         "                WEAR     22 \n"
         "                DESTROY  23 \n"
         "                CREATE   24 \n"
         "                SWAP     25  25 \n"
         "                PLACE    26  26 \n"
         "                SET      27 \n"
         "                CLEAR    28 \n"
         "                PLUS     29  29 \n"
         "                MINUS    30  30 \n"
         "                LET      31  31 \n"
         "                SOUND    32  32 \n"
         "\n"},
};

// Each case is listed once as the vocabulary action table and once as the
// status table, the other table being empty.
TEST(Entries, ListsConditionsAndActionsByName)
{
	// The trace names the case, since all of them fail on the same source lines.
	for (const Listed &c : listed) {
		SCOPED_TRACE(c.name);
		Database db = game();
		db.actions = c.entries;
		Result r = list(db);
		EXPECT_EQ(in_section(r, action_table), completed(c.body));
		EXPECT_EQ(section(r.out, status_table), "");

		db.statuses = c.entries;
		// The database is used again for the second listing, so the actions must be emptied, or
		// their section would show the entries as well and the last check would fail.
		db.actions.clear();
		r = list(db);
		EXPECT_EQ(in_section(r, status_table), completed(c.body));
		EXPECT_EQ(section(r.out, action_table), "");
	}
}

// A byte of an entry's list address, filled in by status_table_at_end.
constexpr std::uint8_t at_lists = 0;

// The status table moved to the image's end: `entries` are its bytes, and
// the list address of every entry leads to `lists`, which stand before the
// table when `lists_first` and after it, as the image's last bytes, when not.
Bytes status_table_at_end(const Bytes &entries, const Bytes &lists, bool lists_first)
{
	// The base image comes from a game without entries, so the table appended below is the only
	// source of listed entries.
	Bytes image = lay_out(game(), edt80);
	// The order of the two appends decides which part ends the image, and so which read is the
	// first to leave it. When the lists go last, their position is not known yet and 0 only holds
	// the place until they are appended.
	std::size_t lists_at = lists_first ? append(image, lists) : 0;
	std::size_t table = append(image, entries);
	if (!lists_first)
		lists_at = append(image, lists);
	std::uint16_t a = address(edt80, lists_at);
	// An entry is four bytes: verb, noun, then the list address with its low byte first, so the
	// addresses begin at 2, 6 and so on. A table cut after a low byte has no high byte to fill,
	// hence the check: of seven bytes, k = 6 writes only the last. All entries share the same
	// lists.
	for (std::size_t k = 2; k < entries.size(); k += 4) {
		image[table + k] = static_cast<std::uint8_t>(a & 0xff);
		if (k + 1 < entries.size())
			image[table + k + 1] = static_cast<std::uint8_t>(a >> 8);
	}
	// The header must be pointed at the new table, or the listing would go on reading the one that
	// lay_out placed.
	put_word(image, header::status_table, address(edt80, table));
	return image;
}

TEST(Entries, VerbZeroAsTheLastByteEndsTheTable)
{
	// The table is one full entry and a lone 0, the image's last byte. A reader that fetched a
	// noun or an address before testing the verb would leave the image here. The lists stand
	// before the table and hold PRESENT 5, an end, OK, an end.
	Bytes image = status_table_at_end({14, 20, at_lists, at_lists, 0}, {4, 5, 255, 5, 255}, true);
	EXPECT_EQ(in_section(list_image(image), status_table), completed("GET  LAMP conds PRESENT   5 \n"
	                                                                 "          acts  OK      \n"
	                                                                 "\n"));
}

// Every byte is read only when it is needed, so each place where the reads
// leave the image leaves its own fixed part of the section written.
TEST(Entries, StopsWhereTheReadsLeaveTheImage)
{
	// `listed` is what is still written beneath the title before the read that fails.
	struct Cut {
		const char *name;
		Bytes entries, lists;
		bool lists_first;
		std::string listed;
	};
	// This is what a whole entry for GET LAMP with the lists {255, 5, 255} prints: no condition,
	// then OK. Cases that fail in the second entry begin with it.
	const std::string get_lamp_ok = "GET  LAMP conds \n          acts  OK      \n\n";
	// The text shows how far reading had come. Without its noun an entry prints nothing, not even
	// the verb; with it, both words and "conds " appear before either address byte is read, so
	// those two cases expect the same text. A code's name is written before its parameters are
	// read, so {4} leaves "PRESENT ".
	const Cut cases[] = {
		{"first verb", {}, {}, true, ""},
		{"verb of a table without verb 0",
	         {14, 20, at_lists, at_lists, 1, 20, at_lists, at_lists},
	         {255, 5, 255},
	         true,
	         get_lamp_ok + "NORT LAMP conds \n          acts  OK      \n\n"},
		{"noun", {14, 20, at_lists, at_lists, 1}, {255, 5, 255}, true, get_lamp_ok},
		{"list address low byte",
	         {14, 20, at_lists, at_lists, 1, 20},
	         {255, 5, 255},
	         true,
	         get_lamp_ok + "NORT LAMP conds "},
		{"list address high byte",
	         {14, 20, at_lists, at_lists, 1, 20, at_lists},
	         {255, 5, 255},
	         true,
	         get_lamp_ok + "NORT LAMP conds "},
		{"first condition code", {14, 20, at_lists, at_lists}, {}, false, "GET  LAMP conds "},
		{"first action code", {14, 20, at_lists, at_lists}, {255}, false, "GET  LAMP conds \n          acts  "},
		{"later condition code", {14, 20, at_lists, at_lists}, {4, 5}, false, "GET  LAMP conds PRESENT   5 \n"},
		{"later action code",
	         {14, 20, at_lists, at_lists},
	         {255, 5},
	         false,
	         "GET  LAMP conds \n          acts  OK      \n"},
		{"first parameter", {14, 20, at_lists, at_lists}, {4}, false, "GET  LAMP conds PRESENT "},
		{"second parameter", {14, 20, at_lists, at_lists}, {13, 200}, false, "GET  LAMP conds EQ      200 "},
		{"parameter of a later action",
	         {14, 20, at_lists, at_lists},
	         {255, 5, 29, 7},
	         false,
	         "GET  LAMP conds \n          acts  OK      \n                PLUS      7 "},
		{"code after parameter 255",
	         {14, 20, at_lists, at_lists},
	         {4, 255},
	         false,
	         "GET  LAMP conds PRESENT 255 \n"},
		{"code after a code naming no row",
	         {14, 20, at_lists, at_lists},
	         {49},
	         false,
	         "GET  LAMP conds ?49     \n"},
	};
	// The part of the output up to the status table's title comes from an ordinary listing of the
	// same game, so the cases spell out only what follows it.
	const std::string title = through_title(list(game()).out, status_table);
	for (const Cut &c : cases) {
		SCOPED_TRACE(c.name);
		// The whole result is compared instead of one section, so output after the cut would fail
		// the case too.
		EXPECT_EQ(list_image(status_table_at_end(c.entries, c.lists, c.lists_first)),
		          stopped(title + c.listed));
	}
}

}
