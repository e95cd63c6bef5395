// The checker on a source: each planted fault at the line and column of
// the field that names nothing, with the database check's own words; the
// source's mistakes among them in line order; the same faults as warnings
// of a build that still writes its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "../src/game/source_check.h"
#include "support.h"

namespace {

// A clean game of two of everything, a line each, numbered for the cases.
const std::vector<std::string> base_lines = {
	"text-color 7",            // 1
	"portable 2",              // 2
	"word NORT 1",             // 3
	"word SOUT 2",             // 4
	"word LAMP 20",            // 5
	"word \\x01N 3",           // 6
	"word * 255",              // 7
	"message 0 Hello.",        // 8
	"message 1 Bye.",          // 9
	"location 0 A cave.",      // 10
	"  exit NORT 1",           // 11
	"location 1 A hall.",      // 12
	"  exit SOUT 0",           // 13
	"object 0 carried A lamp", // 14
	"object 1 1 A key",        // 15
	"action NORT LAMP",        // 16
	"  if PRESENT 0",          // 17
	"  do GET 0",              // 18
	"status * *",              // 19
	"  if CHANCE 50",          // 20
	"  do MESSAGE 0",          // 21
};

std::string source_with(const std::vector<std::pair<int, std::string>> &changes, const char *end = "\n")
{
	std::vector<std::string> lines = base_lines;
	for (const auto &[line, text] : changes)
		lines[static_cast<std::size_t>(line - 1)] = text;
	std::string all;
	for (const std::string &l : lines)
		all += l + end;
	return all;
}

Result check_text(const std::string &source)
{
	Scratch s;
	std::ofstream(s.path("game.src"), std::ios::binary) << source;
	return run_morvel(s, {"--check", "game.src"});
}

const std::string two_locations = " does not exist (the game has 2 locations)";
const std::string unknown_word = " does not exist (no vocabulary entry has that number)";

struct Planted {
	const char *name;
	std::vector<std::pair<int, std::string>> changes;
	std::string lines; // each "LINE:COLUMN: TEXT", without the file name
};

const Planted planted[] = {
	{"nothing planted", {}, ""},
	{"exit to a missing location, which leaves one unreached",
         {{11, "  exit NORT 2"}},
         "11:13: exit 0 (word 1 NORT to 2): location 2" + two_locations +
                 "\n"
                 "12:1: no exit and no GOTO leads here"},
	{"exit by a number no word has", {{11, "  exit =7 1"}}, "11:8: exit 0 (word 7 to 1): word 7" + unknown_word},
	{"exit by an escaped word, named as the source writes it",
         {{13, "  exit \\x01N 5"}},
         "13:14: exit 0 (word 3 \\x01N to 5): location 5 does not exist (the game has 2 locations)"},
	{"object starting past the locations",
         {{15, "object 1 77 A key"}},
         "15:10: start: location 77" + two_locations},
	{"verb no word has", {{16, "action =9 LAMP"}}, "16:8: verb: word 9" + unknown_word},
	{"noun no word has", {{19, "status * =21"}}, "19:10: noun: word 21" + unknown_word},
	{"condition code that names nothing", {{17, "  if 49"}}, "17:6: condition 0: code 49 names no condition"},
	{"message parameter",
         {{21, "  do MESSAGE 42"}},
         "21:14: action 0 (MESSAGE 42): message 42 does not exist (the game has 2 messages)"},
	{"second parameter",
         {{18, "  do SWAP 0 9"}},
         "18:13: action 0 (SWAP 0 9) parameter 1: object 9 does not exist (the game has 2 objects)"},
	{"colour parameter",
         {{18, "  do BORDER 30"}},
         "18:13: action 0 (BORDER 30): colour 30 is not one of the 16 colours"},
	{"colour setting", {{1, "text-color 16"}}, "1:12: colour 16 is not one of the 16 colours"},
	{"more portable objects than objects",
         {{2, "portable 3"}},
         "2:10: the portable count 3 is more than the objects (the game has 2 objects)"},
	{"location only a GOTO leads to", {{11, "  exit SOUT 0"}, {21, "  do GOTO 1"}}, ""},
	{"a word of an earlier word's text with another number",
         {{6, "word SOUT 3"}},
         "6:6: word SOUT 3: SOUT is already word 2 (line 4); every exit and entry naming SOUT means 2"},
};

TEST(SourceCheck, EachPlantedFaultIsFoundAtItsField)
{
	for (const Planted &c : planted) {
		SCOPED_TRACE(c.name);
		std::string out;
		for (std::size_t at = 0, end; at < c.lines.size(); at = end + 1) {
			end = c.lines.find('\n', at);
			end = end == std::string::npos ? c.lines.size() : end;
			out += "game.src:" + c.lines.substr(at, end - at) + "\n";
		}
		EXPECT_EQ(check_text(source_with(c.changes)), (Result{out, "", out.empty() ? 0 : 1}));
	}
}

// Columns count characters: a tab is one, and a CR before the LF is no
// part of the line.
TEST(SourceCheck, CountsColumnsInCharactersWithTabsAndCrLf)
{
	std::string source = source_with({{11, "\texit\tNORT\t2\t# tabs"}, {15, "object\t1 77\tA key"}}, "\r\n");
	EXPECT_EQ(check_text(source), (Result{"game.src:11:12: exit 0 (word 1 NORT to 2): location 2" + two_locations +
	                                              "\n"
	                                              "game.src:12:1: no exit and no GOTO leads here\n"
	                                              "game.src:15:10: start: location 77" +
	                                              two_locations + "\n",
	                                      "", 1}));
}

// The source's own mistakes are in the same list, and the check goes on
// past each faulty line.
TEST(SourceCheck, ErrorsAndFindingsComeTogetherInLineOrder)
{
	std::string source = source_with({{1, "text-color 99"},
	                                  {9, "message 2 Bye."},
	                                  {15, "object 1 77 A key"},
	                                  {18, "  do GET"},
	                                  {21, "  do MESSAGE 9"}});
	EXPECT_EQ(check_text(source), (Result{"game.src:1:12: colour 99 is not one of the 16 colours\n"
	                                      "game.src:9:9: expected message 1, not 2\n"
	                                      "game.src:15:10: start: location 77" +
	                                              two_locations +
	                                              "\n"
	                                              "game.src:18:9: GET takes 1 parameter, not 0\n"
	                                              "game.src:21:14: action 0 (MESSAGE 9): message 9 does not exist "
	                                              "(the game has 2 messages)\n",
	                                      "", 1}));
}

// Items of every kind written in any order, an exit below a message of
// its location's, still give their findings in line order.
TEST(SourceCheck, KindsWrittenInAnyOrderGiveFindingsInLineOrder)
{
	std::string source = "word NORT 1\nword * 255\naction NORT NORT\n  if AT 7\nlocation 0 A cave.\n  exit NORT 9\n"
			     "status * *\n  do MESSAGE 3\nobject 0 5 A lamp\nlocation 1 A hall.\nmessage 0 Hi.\n"
			     "  exit NORT 6\naction NORT *\n  do GOTO 8\n  do GET 4\ntext-color 20\n";
	const std::string two = " does not exist (the game has 2 locations)\n";
	EXPECT_EQ(check_text(source),
	          (Result{"game.src:4:9: condition 0 (AT 7): location 7" + two +
	                          "game.src:6:13: exit 0 (word 1 NORT to 9): location 9" + two +
	                          "game.src:8:14: action 0 (MESSAGE 3): message 3 does not exist (the game has 1 "
	                          "message)\n"
	                          "game.src:9:10: start: location 5" +
	                          two +
	                          "game.src:10:1: no exit and no GOTO leads here\n"
	                          "game.src:12:13: exit 0 (word 1 NORT to 6): location 6" +
	                          two + "game.src:14:11: action 0 (GOTO 8): location 8" + two +
	                          "game.src:15:10: action 1 (GET 4): object 4 does not exist (the game has 1 object)\n"
	                          "game.src:16:12: colour 20 is not one of the 16 colours\n",
	                  "", 1}));
}

// Places out of their lines' order, which no parse writes but a later
// reader might, still give their findings in line order.
TEST(SourceCheck, PlacesOutOfOrderStillGiveFindingsInLineOrder)
{
	builder::ParsedSource parsed = builder::parse_source("word NORT 1\nword * 255\nlocation 0 A cave.\n  exit NORT "
	                                                     "7\nlocation 1 A hall.\n  exit NORT 8\n  exit NORT 0\n");
	std::swap(parsed.places.locations[0].exits[0], parsed.places.locations[1].exits[0]);
	std::vector<std::string> lines;
	for (const source_finding &f : check_source(parsed))
		lines.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.text);
	EXPECT_EQ(lines, (std::vector<std::string>{"4:13: exit 0 (word 1 NORT to 8): location 8" + two_locations,
	                                           "5:1: no exit and no GOTO leads here",
	                                           "6:13: exit 0 (word 1 NORT to 7): location 7" + two_locations}));
}

// Entries that share a list, each written in its own way, have each
// finding at the column of their own line.
TEST(SourceCheck, EntriesSharingAListWrittenApartKeepTheirOwnColumns)
{
	std::string entry = "action NORT *\n  if AT 7\n  do GET 4\n";
	std::string source = "word NORT 1\nword * 255\nlocation 0 A cave.\n" + entry +
	                     "action NORT *\n  if    AT  7\n  do GET\t4\n" + entry +
	                     "action NORT *\n  if 0 7\n  do GET 4 # \xc3\xa9t\xc3\xa9\n";
	const std::string at = ": condition 0 (AT 7): location 7 does not exist (the game has 1 location)\n";
	const std::string get = ": action 0 (GET 4): object 4 does not exist (the game has 0 objects)\n";
	EXPECT_EQ(check_text(source), (Result{"game.src:5:9" + at + "game.src:6:10" + get + "game.src:8:13" + at +
	                                              "game.src:9:10" + get + "game.src:11:9" + at + "game.src:12:10" +
	                                              get + "game.src:14:8" + at + "game.src:15:10" + get,
	                                      "", 1}));
}

// A line longer than the room the output lends its findings goes out
// whole, in its place among them.
TEST(SourceCheck, AFindingOfManyKilobytesGoesOutWhole)
{
	std::string name(5000, 'A');
	std::string source = "word NORT 1\nword * 255\nlocation 0 A cave.\naction NORT *\n  if AT 9\n  do " + name +
	                     "\n  do GET 3\n";
	EXPECT_EQ(check_text(source),
	          (Result{"game.src:5:9: condition 0 (AT 9): location 9 does not exist (the game has 1 location)\n"
	                  "game.src:6:6: unknown action '" +
	                          name +
	                          "'\n"
	                          "game.src:7:10: action 0 (GET 3): object 3 does not exist (the game has 0 objects)\n",
	                  "", 1}));
}

// An EDT file, or one with more NUL bytes than lines, is a database;
// anything else a source, however little of one, a stray NUL included.
TEST(SourceCheck, TellsASourceFromADatabase)
{
	Scratch s;
	std::ofstream(s.path("empty.src"));
	std::ofstream(s.path("nul.src"), std::ios::binary) << std::string("word * 255\nmessage 0 a\0b\n", 24);
	std::ofstream(s.path("nuls.bin"), std::ios::binary) << std::string("word * 255\n\0\0", 13);
	EXPECT_EQ(run_morvel(s, {"--check", "empty.src"}),
	          (Result{"empty.src:1:1: the vocabulary does not end with a word numbered 255\n", "", 1}));
	const std::string nul = "nul.src:2:12: a NUL is no character of a text: a text holds characters 1 to 127, "
				"\\x01 to \\x7f; the top bit marks inverse video\n";
	EXPECT_EQ(run_morvel(s, {"--check", "nul.src"}), (Result{nul, "", 1}));
	EXPECT_EQ(run_morvel(s, {"--check", "nuls.bin"}), (Result{"", "Cannot read block in file\n", 1}));
	write_file(s.path("EDT80.EXE"), edt_file(lay_out(Database{}, edt80), edt80));
	EXPECT_EQ(run_morvel(s, {"--build", "nul.src", "--host", "EDT80.EXE", "-o", "out.exe"}), (Result{"", nul, 1}));
}

// A source on a pipe, which the check cannot map, is read as it comes, and
// checked as the same source in a file is.
TEST(SourceCheck, ReadsASourceOnAPipe)
{
	Scratch s;
	const std::string source = "word NORT 1\nword * 255\nlocation 0 A cave.\n  exit NORT 7\n";
	std::ofstream(s.path("game.src")) << source;
	int ends[2];
	ASSERT_EQ(pipe(ends), 0);
	ASSERT_EQ(write(ends[1], source.data(), source.size()), static_cast<ssize_t>(source.size()));
	close(ends[1]);
	Launch l{{"--check", "/dev/stdin"}, s.dir, ends[0], open_output(s.path("out")), open_output(s.path("err"))};
	int pid = spawn_morvel(l);
	close(l.in);
	close(l.out);
	close(l.err);
	EXPECT_EQ(wait_morvel(pid), 1);
	const std::string found =
		":4:13: exit 0 (word 1 NORT to 7): location 7 does not exist (the game has 1 location)\n";
	EXPECT_EQ(run_morvel(s, {"--check", "game.src"}), (Result{"game.src" + found, "", 1}));
	EXPECT_EQ(read_file(s.path("out")), "/dev/stdin" + found);
	EXPECT_EQ(read_file(s.path("err")), "");
}

// A build tells every finding as a warning, in the compiler's form, and
// writes its file all the same; a source with mistakes stops the build
// with the mistakes alone, as it always did.
TEST(SourceCheck, BuildWarnsOfEachFindingAndStillBuilds)
{
	Scratch s;
	std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/EDT80.EXE", s.path("EDT80.EXE"));
	for (const Planted &c : planted) {
		SCOPED_TRACE(c.name);
		std::ofstream(s.path("game.src"), std::ios::binary) << source_with(c.changes);
		std::filesystem::remove(s.path("OUT.EXE"));
		std::string err;
		for (std::size_t at = 0, end; at < c.lines.size(); at = end + 1) {
			end = c.lines.find('\n', at);
			end = end == std::string::npos ? c.lines.size() : end;
			std::string line = c.lines.substr(at, end - at);
			std::size_t text = line.find(": ");
			err += "game.src:" + line.substr(0, text) + ": warning: " + line.substr(text + 2) + "\n";
		}
		EXPECT_EQ(run_morvel(s, {"--build", "game.src", "--host", "EDT80.EXE", "-o", "OUT.EXE"}),
		          (Result{"", err, 0}));
		EXPECT_TRUE(std::filesystem::exists(s.path("OUT.EXE")));
	}
	std::ofstream(s.path("game.src"), std::ios::binary)
		<< source_with({{9, "message 2 Bye."}, {15, "object 1 77 A key"}});
	std::filesystem::remove(s.path("OUT.EXE"));
	EXPECT_EQ(run_morvel(s, {"--build", "game.src", "--host", "EDT80.EXE", "-o", "OUT.EXE"}),
	          (Result{"", "game.src:9:9: expected message 1, not 2\n", 1}));
	EXPECT_FALSE(std::filesystem::exists(s.path("OUT.EXE")));
}

}

namespace {

// A game too large for the game addresses of each variant, laid out
// afresh, at the first message that no longer fits there, as a build
// says; a game that fits one variant only is told of the other.
TEST(SourceCheck, TellsAGameTooLargeForEachVariant)
{
	auto too_big = [](int messages) {
		std::string source = "word * 255\n";
		Database db;
		db.vocabulary = {{"*", 255}};
		for (int i = 0; i < messages; i++) {
			std::string t = std::to_string(1000 + i) + std::string(246, 'x');
			source += "message " + std::to_string(i) + " " + t + "\n";
			db.messages.push_back(text(t));
		}
		return std::pair{source, db};
	};
	auto finding = [](const Database &db, const Variant &v) {
		Bytes laid(header::size);
		for (int t = 0; t < table_count; t++)
			lay_table(laid, v, db, t);
		if (fits(laid, v))
			return std::string();
		std::size_t pointers = header::size + 5 + 2 * db.messages.size(), first_out = 0;
		while (pointers + 251 * (first_out + 1) <= address_limit(v))
			first_out++;
		return "game.src:" + std::to_string(first_out + 2) + ":1: message " + std::to_string(first_out) +
		       " does not fit: the database is " + std::to_string(laid.size() - address_limit(v)) +
		       " bytes too large for the 16-bit game addresses of " + v.file_name + "\n";
	};
	for (int messages : {250, 237, 200}) {
		SCOPED_TRACE(messages);
		auto [source, db] = too_big(messages);
		std::string told = finding(db, edt80) + finding(db, edt40);
		EXPECT_EQ(messages == 237, told.find("EDT40") == std::string::npos && !told.empty());
		EXPECT_EQ(check_text(source), (Result{told, "", told.empty() ? 0 : 1}));
	}
}

}
