// The checker: one planted fault of every kind in a small game that is
// otherwise clean, each with its exact line; several at once in the order
// of tables and items; damaged tables as findings at the item where
// reading stopped; the sample game, which must check clean.
#include <gtest/gtest.h>

#include <filesystem>

#include "../fuzz/seed.h"
#include "damage.h"
#include "support.h"

namespace {

// Plants faults in small games built in memory and compares the whole report of the check view:
// findings on standard output, damage lines on standard error and the exit code. A fault of
// content is put into the Database before it is laid out; a broken pointer or a missing end is put
// into the image afterwards. Both ways meet in check_image, so their expected results have the
// same form. The last two tests run the program on files in a scratch directory instead.
Result check_image(const Bytes &image)
{
	return run_view("--check", seed::check_view, image);
}

// For faults that a Database can hold. A broken pointer has to be written into the image after
// lay_out, so such tests call check_image themselves.
Result check(const Database &db)
{
	return check_image(lay_out(db, edt80));
}

const std::string unknown_word = " does not exist (no vocabulary entry has that number)";
// True only while a game keeps the two locations of whole_game(); the test with four locations has
// to spell its count out.
const std::string two_locations = " does not exist (the game has 2 locations)";
const std::string two_objects = " does not exist (the game has 2 objects)";

struct Planted {
	const char *name;
	void (*plant)(Database &db);
	// Empty means a clean check. The loop puts the file name before the first line only, so a case
	// with two findings carries "EDT80.EXE:" in front of its second line itself.
	std::string lines; // without the file name in front
};

// whole_game() has two of every item: words 1, 2, 20 and 255, two
// messages, locations and objects; location 0 leads to 1 and 1 back to 0.
TEST(Check, EachPlantedFaultIsFoundWithItsLine)
{
	const Planted cases[] = {
		{"nothing planted", [](Database &) {}, ""},
		{"a word of an earlier word's text with another number",
	         [](Database &db) {
			 // Inserted before *END, the two become entries 3 and 4. Entry 3 gives NORT the number
			 // 20 while entry 0 gave it 1, which is the finding; entry 4 repeats NORT with the
			 // same number 1 and raises none.
			 db.vocabulary.insert(db.vocabulary.end() - 1, {{"NORT", 20}, {"NORT", 1}});
		 },
	         "vocabulary:3: word NORT 20: NORT is already word 1 (entry 0); every exit and entry naming NORT means "
	         "1"},
		{"exit to no location", [](Database &db) { db.locations[1].exits[1].to = 2; },
	         "movement:1: exit 1 (word 1 NORT to 2): location 2" + two_locations},
		{"exit to location 255",
	         [](Database &db) {
			 // Location 0 has one exit already, so this one is exit 1. Exit 0 still leads to
			 // location 1, which keeps a second finding about an unreached location away.
			 db.locations[0].exits.push_back({1, 255});
		 },
	         "movement:0: exit 1 (word 1 NORT to 255): location 255" + two_locations},
		{"exit by a word number no word has", [](Database &db) { db.locations[0].exits[0].word = 7; },
	         "movement:0: exit 0 (word 7 to 1): word 7" + unknown_word},
		{"object starting past the locations", [](Database &db) { db.objects[1].start = 2; },
	         "object_starts:1: start: location 2" + two_locations},
		{"object starting at 255, which is no state", [](Database &db) { db.objects[0].start = 255; },
	         "object_starts:0: start: location 255" + two_locations},
		{"objects carried, worn, not created",
	         [](Database &db) {
			 // 252, 253 and 254 are accepted as starts although no location has these numbers; the
			 // case above shows that 255 is not among them.
			 db.objects = {{text("a"), 252}, {text("b"), 253}, {text("c"), 254}};
		 },
	         ""},
		{"verb no word has", [](Database &db) { db.actions[0].verb = 3; },
	         "action_table:0: verb: word 3" + unknown_word},
		{"noun no word has", [](Database &db) { db.statuses[1].noun = 21; },
	         "status_table:1: noun: word 21" + unknown_word},
		{"condition code that names nothing",
	         [](Database &db) {
			 // Findings count codes, not bytes: 4 takes the 0 as its parameter, so 49 is the third
			 // byte but condition 1.
			 db.actions[0].conditions = {4, 0, 49};
		 },
	         "action_table:0: condition 1: code 49 names no condition"},
		{"action code that names nothing",
	         [](Database &db) {
			 // Code 18 is MESSAGE and takes the 0, which leaves 33 as action 1.
			 db.statuses[0].actions = {18, 0, 33};
		 },
	         "status_table:0: action 1: code 33 names no action"},
		{"location parameter",
	         [](Database &db) {
			 db.actions[0].conditions = {0, 2};
		 },
	         "action_table:0: condition 0 (AT 2): location 2" + two_locations},
		{"object parameter",
	         [](Database &db) {
			 // GET takes the 2, one past the last object; the 5 after it is a code of its own and
			 // is in order.
			 db.actions[0].actions = {20, 2, 5};
		 },
	         "action_table:0: action 0 (GET 2): object 2" + two_objects},
		{"second object of SWAP",
	         [](Database &db) {
			 // GOTO 0 is action 0 and SWAP is action 1. Parameters count from 0 too, so the 7 is
			 // parameter 1, while object 1 before it exists.
			 db.actions[1].actions = {17, 0, 25, 1, 7};
		 },
	         "action_table:1: action 1 (SWAP 1 7) parameter 1: object 7" + two_objects},
		{"both objects of SWAP",
	         [](Database &db) {
			 // The same missing object twice gives two findings, one for each parameter position.
			 db.actions[1].actions = {25, 9, 9};
		 },
	         "action_table:1: action 0 (SWAP 9 9) parameter 0: object 9" + two_objects +
	                 "\n"
	                 "EDT80.EXE:action_table:1: action 0 (SWAP 9 9) parameter 1: object 9" +
	                 two_objects},
		{"location of PLACE, its second parameter",
	         [](Database &db) {
			 // Each parameter is judged by its own kind: 1 is a good object, and 9 is looked up
			 // among the locations.
			 db.actions[1].actions = {26, 1, 9};
		 },
	         "action_table:1: action 0 (PLACE 1 9) parameter 1: location 9" + two_locations},
		{"message parameter",
	         [](Database &db) {
			 db.statuses[0].actions = {18, 2};
		 },
	         "status_table:0: action 0 (MESSAGE 2): message 2 does not exist (the game has 2 messages)"},
		{"condition code that names an action row",
	         [](Database &db) {
			 // As a condition, 34 is judged like the MESSAGE that is code 18 among the actions,
			 // with its parameter checked against the messages.
			 db.statuses[0].conditions = {34, 5};
		 },
	         "status_table:0: condition 0 (MESSAGE 5): message 5 does not exist (the game has 2 messages)"},
		{"colour parameter",
	         [](Database &db) {
			 // Code 14 takes the first 15 and passes, since colours run from 0 to 15; the second
			 // 15 is the code TEXT, and its 16 is one too many.
			 db.statuses[1].actions = {14, 15, 15, 16};
		 },
	         "status_table:1: action 1 (TEXT 16): colour 16 is not one of the 16 colours"},
		{"flags, values and plain numbers take any byte",
	         [](Database &db) {
			 // A 255 in a parameter's place is a value and does not end the list.
			 db.statuses[1].conditions = {13, 255, 255, 10, 255};
			 // PLUS, code 29, takes the 255 and the 200 after it, so the list goes on past that
			 // 255.
			 db.statuses[1].actions = {29, 255, 200, 13, 255, 32, 255, 255};
		 },
	         ""},
		{"location no move leads to", [](Database &db) { db.locations[0].exits.clear(); },
	         "locations:1: no exit and no GOTO leads here"},
		{"location only a GOTO leads to",
	         [](Database &db) {
			 // Without the exits of location 0 nothing but the GOTO 1 on the next line leads to
			 // location 1; the case above shows the finding when that is missing too.
			 db.locations[0].exits.clear();
			 db.statuses[1].actions = {17, 1};
		 },
	         ""},
		{"location 0, which the game starts at",
	         [](Database &db) {
			 // The exits of location 1 and the GOTO 0 in the second action are all that led to
			 // location 0. With both gone it still raises no finding.
			 db.locations[1].exits.clear();
			 db.actions[1].actions.clear();
		 },
	         ""},
		{"colours from 16 up, border first",
	         [](Database &db) {
			 // Set in another order than they are reported in: border comes before text, and the
			 // screen's 15 is the highest colour that passes.
			 db.text_color = 255;
			 db.border_color = 16;
			 db.screen_color = 15;
		 },
	         "colors:border: colour 16 is not one of the 16 colours\n"
	         "EDT80.EXE:colors:text: colour 255 is not one of the 16 colours"},
	};
	for (const Planted &c : cases) {
		SCOPED_TRACE(c.name);
		// A new game for each case, so that no fault is carried into the next one.
		Database db = whole_game();
		c.plant(db);
		// The exit code follows from the expected text: 0 with no findings, 1 with at least one.
		std::string out = c.lines.empty() ? "" : "EDT80.EXE:" + c.lines + "\n";
		EXPECT_EQ(check(db), (Result{out, "", out.empty() ? 0 : 1}));
	}
}

// Tables in the JSON document's order, items in order within each, a
// fault among the unreached locations at its place.
TEST(Check, FindingsComeInTheOrderOfTablesAndItems)
{
	Database db = whole_game();
	// Location 0 leads only to 5, which does not exist, and locations 2 and 3 only to 0. That
	// leaves 1, 2 and 3 without an exit to them.
	db.locations = {{text("A"), {{1, 5}}}, {text("B"), {}}, {text("C"), {{1, 0}}}, {text("D"), {{9, 0}}}};
	db.objects[0].start = 4;
	db.actions[0].verb = 3;
	// GOTO 3 takes location 3 out of the unreached ones, so only 1 and 2 are reported; MESSAGE 5
	// is the fault of this entry.
	db.actions[1].actions = {17, 3, 18, 5};
	db.border_color = 99;
	Bytes image = lay_out(db, edt80);
	// Text pointers are two bytes wide, so + 4 is that of location 2. Only its text is lost: the
	// number of locations stands and the movement table is whole, so location 2 is still found
	// unreached as well.
	put_word(image, table_at(image, header::location_texts) + 4, 0xffff);
	const std::string f = "EDT80.EXE:";
	EXPECT_EQ(check_image(image),
	          (Result{f + "locations:1: no exit and no GOTO leads here\n" + f +
	                          "locations:2: Out-of-range pointer offset at image offset 59291\n" + f +
	                          "locations:2: no exit and no GOTO leads here\n" + f +
	                          "movement:0: exit 0 (word 1 NORT to 5): location 5 does not exist (the game has 4 "
	                          "locations)\n" +
	                          f + "movement:3: exit 0 (word 9 to 0): word 9" + unknown_word + "\n" + f +
	                          "object_starts:0: start: location 4 does not exist (the game has 4 locations)\n" + f +
	                          "action_table:0: verb: word 3" + unknown_word + "\n" + f +
	                          "action_table:1: action 1 (MESSAGE 5): message 5 does not exist (the game has 2 "
	                          "messages)\n" +
	                          f + "colors:border: colour 99 is not one of the 16 colours\n",
	                  "Out-of-range pointer offset in locations at image offset 59291\n", 1}));
}

// Lists that several entries share are judged once, and found in each.
TEST(Check, EntriesSharingTheirListsEachHaveTheirFindings)
{
	Bytes image = lay_out(whole_game(), edt80);
	// AT 7 and an end mark, then MESSAGE 9 and an end mark: one fault in each of the two lists.
	std::size_t list = append(image, {0, 7, 255, 18, 9, 255});
	// Three entries of four bytes, each a verb, a noun and a two byte address filled in below, and
	// then the verb 0 that ends the table.
	std::size_t table = append(image, {1, 20, 0, 0, 2, 9, 0, 0, 255, 255, 0, 0, 0});
	for (std::size_t e = 0; e < 3; e++)
		put_word(image, table + 4 * e + 2, address(edt80, list));
	put_word(image, header::action_table, address(edt80, table));
	std::string out;
	for (int e = 0; e < 3; e++) {
		std::string at = "EDT80.EXE:action_table:" + std::to_string(e) + ": ";
		// Noun 9 belongs to entry 1 alone, so judging the shared lists once must not skip it; its
		// finding comes before those of the lists.
		if (e == 1)
			out += at + "noun: word 9" + unknown_word + "\n";
		out += at + "condition 0 (AT 7): location 7" + two_locations + "\n" + at +
		       "action 0 (MESSAGE 9): message 9 does not exist (the game has 2 messages)\n";
	}
	EXPECT_EQ(check_image(image), (Result{out, "", 1}));
}

// A long list that two entries share, every code of it naming no action:
// each entry has all of its findings, the first as they are judged.
TEST(Check, LongSharedListOfFaultsIsFoundInEachEntry)
{
	// The table is appended behind this list, and its address has to fit in a 16 bit word. The
	// number can't grow much without breaking that.
	constexpr std::size_t codes = 50000;
	Bytes image = lay_out(whole_game(), edt80);
	// Braces make one byte of value 255, an empty condition list; parentheses would ask for 255
	// bytes.
	Bytes lists{255};
	lists.insert(lists.end(), codes, 200);
	lists.push_back(255);
	std::size_t list = append(image, lists);
	std::size_t table = append(image, {1, 20, 0, 0, 2, 20, 0, 0, 0});
	for (std::size_t e = 0; e < 2; e++)
		put_word(image, table + 4 * e + 2, address(edt80, list));
	put_word(image, header::action_table, address(edt80, table));
	// 100000 lines in all, those of entry 0 complete before the first of entry 1.
	std::string out;
	for (int e = 0; e < 2; e++)
		for (std::size_t k = 0; k < codes; k++)
			out += "EDT80.EXE:action_table:" + std::to_string(e) + ": action " + std::to_string(k) +
			       ": code 200 names no action\n";
	EXPECT_EQ(check_image(image), (Result{out, "", 1}));
}

// A damaged table is one finding at the item where reading stopped, and
// one line on standard error as for every view; what it could not read
// raises no other finding: a vocabulary read in part leaves word numbers
// unjudged, a movement table read in part leaves locations unjudged.
TEST(Check, DamagedTablesAreFindingsAtTheItemWhereReadingStopped)
{
	std::vector<Damage> all = damages();
	Bytes no_movement = lay_out(whole_game(), edt80);
	// Here the header's own pointer is broken, so not even the first list is read. The movement
	// damage from damages() keeps one list; both must leave location 1 unjudged.
	put_word(no_movement, header::movement, 0xffff);
	all.push_back({"movement", no_movement, 0xffff - 6244, 0});
	for (const Damage &d : all) {
		SCOPED_TRACE(d.table);
		std::string at = "Out-of-range pointer offset at image offset " + std::to_string(d.offset);
		// One finding and one error line, compared whole, so that any further finding caused by
		// the damage fails the test.
		EXPECT_EQ(check_image(d.image),
		          (Result{"EDT80.EXE:" + std::string(d.table) + ":" + std::to_string(d.kept) + ": " + at + "\n",
		                  "Out-of-range pointer offset in " + std::string(d.table) + " at image offset " +
		                          std::to_string(d.offset) + "\n",
		                  1}));
	}
}

// An image that ends inside the header: every table at its first item,
// the colours at the first that cannot be read.
TEST(Check, HeaderCutShortIsAFindingInEveryTable)
{
	// The offset is where each table's first read fails, for messages the count at 7. The order is
	// that of the report, since both expected texts are built by walking this list.
	const std::pair<const char *, int> faults[] = {
		{"vocabulary", 23},     {"messages", 7},         {"locations", 6},      {"objects", 5},
		{"system_messages", 8}, {"movement", 21},        {"object_starts", 25}, {"action_table", 9},
		{"status_table", 11},   {"portable_objects", 4},
	};
	std::string out, err;
	for (const auto &[table, offset] : faults) {
		out += "EDT80.EXE:" + std::string(table) + ":0: Out-of-range pointer offset at image offset " +
		       std::to_string(offset) + "\n";
		err += "Out-of-range pointer offset in " + std::string(table) + " at image offset " +
		       std::to_string(offset) + "\n";
	}
	out += "EDT80.EXE:colors:border: Out-of-range pointer offset at image offset 3\n";
	err += "Out-of-range pointer offset in colors at image offset 3\n";
	EXPECT_EQ(check_image(Bytes{0, 7, 1}), (Result{out, err, 1}));
}

TEST(Check, SampleGameChecksClean)
{
	Scratch s;
	for (const char *file : {"EDT80.EXE", "EDT40.EXE"}) {
		// Copied so that the program runs on files in the scratch directory and not on the samples
		// themselves.
		std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/" + file, s.path(file));
		EXPECT_EQ(run_morvel(s, {"--check", file}), (Result{"", "", 0})) << file;
	}
}

// The file as the banner shows it; failures before loading as the listing's.
TEST(Check, NamesTheFileAsTheBannerAndFailsBeforeLoadingAsTheListing)
{
	Scratch s;
	Database db = whole_game();
	db.objects[0].start = 7;
	std::filesystem::create_directory(s.path("games"));
	// The directory has to exist before this write. The name has a space and a directory in front:
	// the finding must keep the first and drop the second.
	write_file(s.path("games/odd name.exe"), edt_file(lay_out(db, edt40), edt40));
	// A file that exists but is too short, told apart from the absent one by its message.
	write_file(s.path("short.exe"), Bytes(100, 0));
	EXPECT_EQ(run_morvel(s, {"--check", "games/odd name.exe"}),
	          (Result{"odd name.exe:object_starts:0: start: location 7" + two_locations + "\n", "", 1}));
	EXPECT_EQ(run_morvel(s, {"--check", "absent.exe"}), (Result{"", "Unable to load file\n", 1}));
	EXPECT_EQ(run_morvel(s, {"--check", "short.exe"}), (Result{"", "Cannot read block in file\n", 1}));
}

}
