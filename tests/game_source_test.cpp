// The text form of a game: what a well-formed source lays out, and the
// file:line message for each kind of malformed source.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "../fuzz/seed.h"
#include "../src/game/game_source.h"
#include "support.h"

namespace {

Database parse(const std::string &source)
{
	// The source is handed over before it is parsed, so that one whose parse throws is not left
	// out.
	seed::keep_source_if_asked(source);
	std::istringstream in(source);
	// The name given here is the prefix of each expected message, as in game:2:1.
	return parse_game(in, "game");
}

// Only std::runtime_error is caught, so an exception of another type goes on to fail the test. A
// source that parses gives the fixed text "(no error)", which matches no expected message and so
// shows up plainly in the comparison.
std::string error_of(const std::string &source)
{
	try {
		parse(source);
	} catch (const std::runtime_error &e) {
		return e.what();
	}
	return "(no error)";
}

TEST(GameSource, LaysOutWhatItSays)
{
	// The source mixes CR LF with LF, tabs with blanks, and indented with unindented lines, none
	// of which may change the result. A '+' line is joined by a single blank: the blanks after
	// "Dark" and those before "and" are dropped, while the two between "{Hut}" and "Dark" belong
	// to the text and stay.
	Database db = parse("# a comment\r\n"
	                    "portable 2\r\n"
	                    "border-color\t4\n"
	                    "word GO 1\n"
	                    "word G 1   # a synonym\n"
	                    "word * 255\n"
	                    "\n"
	                    "location 0 {Hut}  Dark  \n"
	                    "+   and cold.\n"
	                    "  exit G 0\n"
	                    "object 0 worn A hat\n"
	                    "object 1 3 A stone\n"
	                    "action GO *\n"
	                    "  if EQ 5 200\n"
	                    "  do SOUND 1 2\n"
	                    "  do DONE\n"
	                    "status * *\n"
	                    "system 0 Eh?\n");
	// The same game built by hand, with names already turned to numbers. Exit G becomes word 1
	// through the synonym, "worn" becomes start 253, and "*" becomes 255. EQ 5 200 is stored as
	// 13, 5, 200, and the two do lines run together as 32, 1, 2, 4.
	Database want;
	want.portable = 2;
	want.border_color = 4;
	want.vocabulary = {{"GO", 1}, {"G", 1}, {"*", 255}};
	// The text is put together from parts because only its first stretch is inverse; the end mark
	// stands once, after both.
	want.locations = {{inverse("Hut") + chars("  Dark and cold.") + Bytes{end_mark}, {{1, 0}}}};
	want.objects = {{text("A hat"), 253}, {text("A stone"), 3}};
	want.actions = {{1, 255, {13, 5, 200}, {32, 1, 2, 4}}};
	want.statuses = {{255, 255, {}, {}}};
	want.system_messages = {text("Eh?")};
	// The laid-out images are compared, so the databases count as equal when they store the same
	// bytes.
	EXPECT_EQ(lay_out(db, edt80), lay_out(want, edt80));
}

// What the language adds to say everything a database holds: escapes,
// every end of a text, words by number, codes by number, any colour, and
// texts counted after a table's stored 0.
TEST(GameSource, SaysWhatATableCanHold)
{
	// A blank inside a word has to be written \x20, since a plain one would end the field. "=40"
	// gives a word by number although the vocabulary has no word 40. A number in place of a code's
	// name is stored as it stands: 36 takes one parameter because it reaches the action GET, while
	// 200 names no row and takes none.
	Database db = parse("text-color 200\n"
	                    "word G\\x20O 1\n"
	                    "word \\xff\\\\ 2\n"
	                    "word G\\x20O 3   # a second word of one text\n"
	                    "word * 255\n"
	                    "message 0 \\x20a\\{b\\}  c\\x01\\x7f\n"
	                    "message 1 {x}\\i\n"
	                    "message 2 last\n"
	                    "+ line\\0\n"
	                    "message 3\n"
	                    "location 0\n"
	                    "  exit =40 1\n"
	                    "  exit G\\x20O 2\n"
	                    "status =7 \\xff\\\\\n"
	                    "  if 36 5\n"
	                    "  if 200\n"
	                    "  do 40\n"
	                    "  do 12\n");
	Database want;
	want.text_color = 200;
	// "G O" stands under both 1 and 3, and the exit that names it is expected to get 1, the first.
	want.vocabulary = {{"G O", 1}, {"\xff\\", 2}, {"G O", 3}, {"*", 255}};
	// The four messages end in four ways: with the usual mark, with the inverse mark that \i asks
	// for, with a stored 0 from \0, and with no bytes at all. The last follows from the third,
	// since after a stored 0 the table can hold no more text, yet message 3 still counts.
	want.messages = {
		text(" a{b}  c\x01\x7f"), inverse("x") + Bytes{inverse_end_mark}, chars("last line") + Bytes{0}, {}};
	// A location line without text gives an empty text with its end mark, unlike message 3,
	// because no \0 has ended the locations' table.
	want.locations = {{text(""), {{40, 1}, {1, 2}}}};
	// The verb is written by number and the noun by its escaped spelling, which is word 2.
	want.statuses = {{7, 2, {36, 5, 200}, {40, 12}}};
	EXPECT_TRUE(lay_out(db, edt80) == lay_out(want, edt80));
}

// `message` is the entire text of the exception; a source with several mistakes has them in it one
// to a line.
struct ErrorCase {
	std::string source, message;
};

// Both of these strings must be defined above error_cases: its initialiser builds messages from
// them at run time, and within a file such objects are initialised in the order they are written.
const std::string text_holds = "a text holds characters 1 to 127, \\x01 to \\x7f; the top bit marks inverse video";
const std::string inverse_del =
	"character 127 cannot stand in an inverse stretch: stored inverse it is a 0, which ends the texts of its table";

// clang-format off
const ErrorCase error_cases[] = {
	{"word * 255\nroom 0 Hut\n",                   "game:2:1: unknown line kind 'room'"},
	{"word NORTH 1\nword * 255\n",                 "game:1:6: word 'NORTH' is longer than four characters"},
	{"word A\\q 1\nword * 255\n",                  "game:1:7: a word knows only the escapes '\\\\' and '\\xHH'"},
	{"word N 256\nword * 255\n",                   "game:1:8: word number '256' is not a number from 0 to 255"},
	{"word N x1\nword * 255\n",                    "game:1:8: word number 'x1' is not a number from 0 to 255"},
	{"word N\nword * 255\n",                       "game:1:7: missing word number"},
	{"word N 1 2\nword * 255\n",                   "game:1:10: unexpected '2'"},
	{"word * 255\nword N 1\n",                     "game:2:6: the vocabulary has already ended with its word numbered 255"},
	{"word N 1\n",                                 "game:1:1: the vocabulary does not end with a word numbered 255"},
	{"word * 255\nmessage 1 Hello\n",              "game:2:9: expected message 0, not 1"},
	{"word * 255\nmessage 255 Hello\n",            "game:2:9: no room for message 255: they are numbered 0 to 254"},
	{"word * 255\nmessage 0 {Hello\n",             "game:2:11: '{' is not closed on its line"},
	{"word * 255\nmessage 0 {a} b {c\n",           "game:2:17: '{' is not closed on its line"},
	{"word * 255\nmessage 0 Hel}lo\n",             "game:2:14: '}' outside an inverse stretch"},
	{"word * 255\nmessage 0 {He{llo}\n",           "game:2:14: '{' inside an inverse stretch"},
	{"word * 255\nmessage 0 Caf\xc3\xa9\n",        "game:2:14: U+00E9 '\xc3\xa9' is not ASCII: " + text_holds},
	{"word * 255\nmessage 0 \xe2\x80\x9cHi\n",      "game:2:11: U+201C '\xe2\x80\x9c' is not ASCII: " + text_holds},
	{"word * 255\nmessage 0 a\xc2\xa0" "b\n",      "game:2:12: U+00A0 '\xc2\xa0' is not ASCII: " + text_holds},
	{"word * 255\nmessage 0 a\xc2\x9b" "1m\n",     "game:2:12: U+009B is not ASCII: " + text_holds},
	{"word * 255\nmessage 0 \xe9t\xe9\n",          "game:2:11: byte \\xe9 is neither ASCII nor part of a UTF-8 character: " + text_holds +
	                                                "\ngame:2:13: byte \\xe9 is neither ASCII nor part of a UTF-8 character: " + text_holds},
	{"word * 255\nmessage 0 ab\xc3\n",             "game:2:13: byte \\xc3 is neither ASCII nor part of a UTF-8 character: " + text_holds},
	{"word * 255\nmessage 0 a\x1b[2Jb\n",          "game:2:12: character 27 is not printable ASCII: write it \\x1b"},
	{"word \xc3\xbc 1\nword * 255\n",               "game:1:6: U+00FC '\xc3\xbc' is not ASCII: a word's characters are bytes, those outside printable ASCII written \\xHH"},
	{"word \xff 1\nword * 255\n",                   "game:1:6: character 255 is not printable ASCII: write it \\xff"},
	{"\x1b]0;pwned\x07 x\nword * 255\n",            "game:1:1: unknown line kind '\\x1b]0;pwned\\x07'"},
	{std::string("ro\0om 0\nword * 255\n", 19),    "game:1:1: unknown line kind 'ro\\x00om'"},
	{"\xc2\x9b" "31m\nword * 255\n",                "game:1:1: unknown line kind 'U+009B31m'"},
	{"word\xe2\x80\xae x\nword * 255\n",           "game:1:1: unknown line kind 'wordU+202E'"},
	{"\xef\xbb\xbfroom 0\nword * 255\n",            "game:1:1: unknown line kind 'room'"},
	{"\xef\xbb\xbfword * 255\nmessage 0 \xef\xbb\xbf\n", "game:2:11: U+FEFF is not ASCII: " + text_holds},
	{"word * 255\nmessage 0 a\\qb\n",              "game:2:12: unknown escape in a text: write \\\\, \\{, \\}, \\xHH, \\0 or \\i"},
	{"word * 255\nmessage 0 a\\x4\n",              "game:2:12: '\\x' takes two hexadecimal digits"},
	{"word * 255\nmessage 0 a\\x80\n",             "game:2:12: \\x80 is no character of a text: " + text_holds},
	{"word * 255\nmessage 0 a\\x00\n",             "game:2:12: \\x00 is no character of a text: " + text_holds},
	{std::string("word * 255\nmessage 0 a\0b\n", 24), "game:2:12: a NUL is no character of a text: " + text_holds},
	{"word * 255\nmessage 0 {a\\x7fb} c\n",        "game:2:13: " + inverse_del},
	{"word * 255\nmessage 0 {a\x7f" "b} c\n",       "game:2:13: " + inverse_del},
	{"word * 255\nmessage 0 a\x7f" "b\n",          "game:2:12: character 127 is not printable ASCII: write it \\x7f"},
	{"word * 255\nmessage 0 a\\xC3\\xA9\n",         "game:2:12: \\xC3 is no character of a text: " + text_holds +
	                                                "\ngame:2:16: \\xA9 is no character of a text: " + text_holds},
	{"word * 255\nmessage 0 a\\0b\n",              "game:2:12: '\\0' ends a text: it stands last, outside braces"},
	{"word * 255\nmessage 0 a\\0\nmessage 1 b\n",  "game:3:11: the texts of its table ended with '\\0' above: message 1 can hold none"},
	{"word * 255\nmessage 0 a\\i\n+ b\n",          "game:3:1: a '+' line continues a text, and there is none above it"},
	{"word * 255\n+ more\n",                       "game:2:1: a '+' line continues a text, and there is none above it"},
	{"word * 255\nexit * 0\n",                     "game:2:1: an exit needs a location line above it"},
	{"word * 255\nlocation 0 Hut\nexit N 0\n",     "game:3:6: unknown word 'N'"},
	{"word \\x01N 1\nword * 255\nlocation 0 Hut\nexit \x01N 0\n", "game:4:6: unknown word '\\x01N'"},
	{"word * 255\nlocation 0 Hut\nexit N\x9b 0\n",  "game:3:6: unknown word 'N\\x9b'"},
	{"word * 255\nstatus * *\ndo SOUND 1 \x07\n", "game:3:12: parameter '\\x07' is not a number from 0 to 255"},
	{"word * 255\nstatus * *\ndo OK \x07\n",     "game:3:7: OK takes 0 parameters, not 1"},
	{"word * 255\nlocation 0 Hut\nexit * 0\n",     "game:3:6: word 255 ends an exit list and cannot be an exit's word"},
	{"word * 255\nobject 0 lost A hat\n",          "game:2:10: start location 'lost' is not a number from 0 to 255"},
	{"word * 255\nobject 0 253 A hat\n",           "game:2:10: start location 253 would read as a state: write carried, worn or not-created"},
	{"word Z 0\nword * 255\naction Z *\n",         "game:3:8: a verb numbered 0 would end the table"},
	{"word * 255\nif AT 1\n",                      "game:2:1: an 'if' line needs an action or status line above it"},
	{"word * 255\n  do OK\n",                      "game:2:3: a 'do' line needs an action or status line above it"},
	{"word * 255\nstatus * *\nif HERE 1\n",        "game:3:4: unknown condition 'HERE'"},
	{"word * 255\nstatus * *\nif GET 1\n",         "game:3:4: GET is an action: write it with 'do'"},
	{"word * 255\nstatus * *\ndo AT 1\n",          "game:3:4: AT is a condition: write it with 'if'"},
	{"word * 255\nstatus * *\nif PRESENT\n",       "game:3:11: PRESENT takes 1 parameter, not 0"},
	{"word * 255\nstatus * *\ndo PLUS 1 2 3\n",    "game:3:13: PLUS takes 2 parameters, not 3"},
	{"word * 255\nstatus * *\ndo 40 1\n",          "game:3:7: 40 takes 0 parameters, not 1"},
	{"word * 255\nstatus * *\nif 255\n",           "game:3:4: code 255 ends a list and names no condition"},
	{"word * 255\nstatus * *\ndo OK\nif AT 1\n",   "game:4:4: an entry's conditions come before its actions"},
	{"word * 255\ntext-color 256\n",               "game:2:12: text-color '256' is not a number from 0 to 255"},
	{"portable 1\nword * 255\n\n  portable 2\n",   "game:4:3: a second 'portable' line: the first is line 1"},
	{"border-color 1\nscreen-color 1\nborder-color 1\nword * 255\n", "game:3:1: a second 'border-color' line: the first is line 1"},
};
// clang-format on

// Valid UTF-8 without a control character: C0, DEL or C1.
bool shows_as_text(const std::string &line)
{
	// Each round takes one whole character, so the byte at k should be a lead byte; a continuation
	// byte met here gets length 0 and is refused.
	for (std::size_t k = 0; k < line.size();) {
		// A plain char may be signed, and a byte such as 0xc3 would then be negative and compare
		// as less than 0x80.
		unsigned c = static_cast<unsigned char>(line[k]);
		// The top bits of the lead byte give the character's length: 0xc3 & 0xe0 is 0xc0, so two
		// bytes; 0xe2 & 0xf0 is 0xe0, so three.
		std::size_t length = c < 0x80             ? 1
		                     : (c & 0xe0) == 0xc0 ? 2
		                     : (c & 0xf0) == 0xe0 ? 3
		                     : (c & 0xf8) == 0xf0 ? 4
		                                          : 0;
		// The length is checked against the end of the line before the bytes behind the lead are
		// read. A lone 0xc3 as the last of three bytes has k = 2 and length 2, and 4 is more than
		// 3. The leads 0xc0 and 0xc1 could only spell ASCII characters in two bytes, which UTF-8
		// forbids.
		if (length == 0 || k + length > line.size() || c < 0x20 || c == 0x7f || c == 0xc1 || c == 0xc0)
			return false;
		for (std::size_t j = 1; j < length; j++)
			if ((static_cast<unsigned char>(line[k + j]) & 0xc0) != 0x80)
				return false;
		// The C1 controls, U+0080 to U+009F, are 0xc2 followed by 0x80 to 0x9f. The second byte
		// exists, since the length was checked above.
		if (c == 0xc2 && static_cast<unsigned char>(line[k + 1]) < 0xa0)
			return false;
		k += length;
	}
	return true;
}

// Each mistake by its exact message, none of which carries a control
// character or a byte that is not UTF-8, whatever the source holds.
TEST(GameSource, MalformedSourceNamesItsLine)
{
	for (const ErrorCase &c : error_cases) {
		std::string message = error_of(c.source);
		EXPECT_EQ(message, c.message) << c.source;
		// The message is split first because a line feed is itself a control character, and a
		// message with two mistakes would fail for the break between them.
		for (const std::string &line : text_lines(message))
			EXPECT_TRUE(shows_as_text(line)) << line;
	}
}

// Every character of a text that a text cannot hold, each at its column,
// in one run: ten on a line, then how many more; a mistake of the line's
// form among them in column order.
TEST(GameSource, NamesEveryRefusedCharacter)
{
	const std::string umlaut = " is not ASCII: " + text_holds;
	EXPECT_EQ(
		error_of("word * 255\n"
	                 "message 0 Gr\xc3\xbc\xc3\x9f"
	                 "e aus M\xc3\xbcnchen\n"
	                 "+ \xc3\xa4 {\\x80\n"
	                 "location 0 \x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\n"),
		"game:2:13: U+00FC '\xc3\xbc'" + umlaut +
			"\n"
			"game:2:14: U+00DF '\xc3\x9f'" +
			umlaut +
			"\n"
			"game:2:22: U+00FC '\xc3\xbc'" +
			umlaut +
			"\n"
			"game:3:3: U+00E4 '\xc3\xa4'" +
			umlaut +
			"\n"
			"game:3:5: '{' is not closed on its line\n"
			"game:3:6: \\x80 is no character of a text: " +
			text_holds + "\n" +
			[] {
				std::string ten;
				for (int column = 12; column < 22; column++)
					ten += "game:4:" + std::to_string(column) +
			                       ": character 1 is not printable ASCII: write it \\x01\n";
				return ten;
			}() +
			"game:4:22: and 3 more characters on the line that a text cannot hold");
}

// After a faulty line the parse goes on, the lines that belong to it
// skipped, so that each problem is named once.
TEST(GameSource, NamesEveryProblemOnce)
{
	// Four lines are at fault, and none may bring a second message. After the misnumbered message
	// 1, message 2 passes as its successor, and object 1 passes although object 0 was refused. The
	// unknown verb GO drops the whole entry, so "do MESSAGE" without its parameter is not
	// reported.
	EXPECT_EQ(error_of("word * 255\n"
	                   "message 1 Skips message 0\n"
	                   "message 2 Follows on\n"
	                   "location 0 Hut\n"
	                   "  exit NOWHERE 1\n"
	                   "object 0 lost A hat\n"
	                   "object 1 carried A coat\n"
	                   "action GO *\n"
	                   "  if AT 1\n"
	                   "  do MESSAGE\n"),
	          "game:2:9: expected message 0, not 1\n"
	          "game:5:8: unknown word 'NOWHERE'\n"
	          "game:6:10: start location 'lost' is not a number from 0 to 255\n"
	          "game:8:8: unknown word 'GO'");
}

}

namespace {

// Checks a field's line, column and length together and, when they differ, prints both places in
// one message. Lines and columns count from 1, so a field that the source does not give is
// expected as 0, 0, 0.
testing::AssertionResult at(const Field &f, int line, int column, int length)
{
	if (f.line == line && f.column == column && f.length == length)
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "at " << f.line << ":" << f.column << " (" << f.length << "), not "
	                                   << line << ":" << column << " (" << length << ")";
}

// Every field an editor or a finding points at, with CR LF line ends and
// tabs, each one character; a faulty line leaves nothing of itself, but
// a line with a wrong number is read as the item that is due.
TEST(GameSource, RecordsWhereEachFieldStands)
{
	// Unlike parse_game, parse_source hands its mistakes back beside the database and the places,
	// so one source can hold faulty lines and still be examined. The numbers at the right are the
	// source lines that the checks below refer to.
	ParsedSource p = parse_source("portable\t2\r\n"            // 1
	                              "word GO 1\r\n"              // 2
	                              "word \\x01N 2\r\n"          // 3
	                              "word * 255\r\n"             // 4
	                              "message 0 Hello\r\n"        // 5
	                              "+ there\r\n"                // 6
	                              "message 1\r\n"              // 7
	                              "location 0\t{Hut}\r\n"      // 8
	                              "\texit GO 0\r\n"            // 9
	                              "\texit =9 200 # odd\r\n"    // 10
	                              "\texit GO x\r\n"            // 11
	                              "object 0 carried A hat\r\n" // 12
	                              "object 2 3 A stone\r\n"     // 13
	                              "status * GO\r\n"            // 14
	                              "\tif EQ 5 200\r\n"          // 15
	                              "\tdo PLUS 1\r\n"            // 16
	                              "\tdo\tMESSAGE\t7\r\n"       // 17
	                              "action \\x01N *\r\n");      // 18
	// The tab after "portable" counts as one character: eight letters and the tab put the value at
	// column 10.
	EXPECT_TRUE(at(p.places.portable, 1, 10, 1));
	EXPECT_TRUE(at(p.places.text_color, 0, 0, 0));
	ASSERT_EQ(p.places.vocabulary.size(), 3u);
	EXPECT_TRUE(at(p.places.vocabulary[1].keyword, 3, 1, 4));
	// Length is measured in the source as written: \x01N is five characters there, though it
	// stands for two, and so the number follows at column 12.
	EXPECT_TRUE(at(p.places.vocabulary[1].text, 3, 6, 5));
	EXPECT_TRUE(at(p.places.vocabulary[1].number, 3, 12, 1));
	ASSERT_EQ(p.places.messages.size(), 2u);
	EXPECT_TRUE(at(p.places.messages[0].number, 5, 9, 1));
	EXPECT_TRUE(at(p.places.messages[0].text, 5, 11, 5));
	// The text's field covers only "Hello" on the first line; the '+' line shows up in last_line
	// alone.
	EXPECT_EQ(p.places.messages[0].last_line, 6);
	EXPECT_TRUE(at(p.places.messages[1].text, 0, 0, 0));
	ASSERT_EQ(p.places.locations.size(), 1u);
	const LocationPlace &l = p.places.locations[0];
	EXPECT_TRUE(at(l.text, 8, 12, 5));
	EXPECT_EQ(l.last_line, 10);
	ASSERT_EQ(l.exits.size(), 2u);
	// The place of an exit or a code does not hold its fields; they are read from the kept source
	// lines through this cursor when asked for.
	LineCursor lines{&p.places.lines};
	EXPECT_TRUE(at(exit_fields(lines, l.exits[0]).keyword, 9, 2, 4));
	EXPECT_TRUE(at(exit_fields(lines, l.exits[1]).word, 10, 7, 2));
	EXPECT_TRUE(at(exit_fields(lines, l.exits[1]).to, 10, 10, 3));
	ASSERT_EQ(p.places.objects.size(), 2u);
	EXPECT_TRUE(at(p.places.objects[0].start, 12, 10, 7));
	EXPECT_TRUE(at(p.places.objects[1].start, 13, 10, 1));
	EXPECT_EQ(p.db.objects[1].start, 3);
	ASSERT_EQ(p.places.statuses.size(), 1u);
	const EntryPlace &e = p.places.statuses[0];
	EXPECT_TRUE(at(e.noun, 14, 10, 2));
	EXPECT_EQ(e.last_line, 17);
	ASSERT_EQ(e.conditions.size(), 1u);
	EXPECT_TRUE(at(token_fields(lines, e.conditions[0]).code, 15, 5, 2));
	EXPECT_TRUE(at(token_fields(lines, e.conditions[0]).parameters[1], 15, 10, 3));
	ASSERT_EQ(e.actions.size(), 1u);
	EXPECT_TRUE(at(token_fields(lines, e.actions[0]).keyword, 17, 2, 2));
	EXPECT_TRUE(at(token_fields(lines, e.actions[0]).parameters[0], 17, 13, 1));
	// Nothing of the faulty PLUS line may stay behind, neither its code nor its one parameter;
	// only MESSAGE 7 is stored, as 18, 7.
	EXPECT_EQ(p.db.statuses[0].actions, (Bytes{18, 7}));
	ASSERT_EQ(p.places.actions.size(), 1u);
	EXPECT_TRUE(at(p.places.actions[0].verb, 18, 8, 5));
	// The line and column of each mistake: the x that is no number, the object number that is not
	// due, and the place just past "do PLUS 1", where the second parameter is missing.
	const std::pair<int, int> errors[] = {{11, 10}, {13, 8}, {16, 11}};
	// This has to be an ASSERT, since the loop indexes p.errors by the length of the expected
	// list.
	ASSERT_EQ(p.errors.size(), std::size(errors));
	for (std::size_t k = 0; k < std::size(errors); k++)
		EXPECT_EQ(std::pair(p.errors[k].line, p.errors[k].column), errors[k]) << p.errors[k].text;
}

// The fields of exit and code lines are read off their lines when asked
// for: far down a long source, past lines of every ending, in any order.
TEST(GameSource, FindsTheFieldsOfLinesFarDown)
{
	std::string source = "word GO 1\nword * 255\nlocation 0 A hut.\n";
	const char *ends[] = {"\n", "\r\n", "\r"};
	for (int k = 0; k < 700; k++)
		source += std::string("# ") + std::to_string(k) + ends[k % 3];
	source += "  exit GO 0\r  exit\t=1 @hut # far\nstatus * GO\n   if AT 0\r\n do  GOTO \t@hut\n";
	source.replace(source.find("location 0"), 10, "location 0 @hut");
	ParsedSource p = parse_source(source);
	// The streamed text is evaluated only when the assertion fails, so errors[0] is not touched
	// when the list is empty.
	ASSERT_TRUE(p.errors.empty()) << p.errors[0].text;
	const std::vector<ExitPlace> &exits = p.places.locations[0].exits;
	const std::vector<TokenPlace> &tokens = p.places.statuses[0].conditions;
	ASSERT_EQ(exits.size(), 2u);
	ASSERT_EQ(tokens.size(), 1u);
	ASSERT_EQ(p.places.statuses[0].actions.size(), 1u);
	LineCursor lines{&p.places.lines};
	TokenFields goto_line = token_fields(lines, p.places.statuses[0].actions[0]);
	EXPECT_TRUE(at(goto_line.keyword, 708, 2, 2));
	EXPECT_TRUE(at(goto_line.code, 708, 6, 4));
	EXPECT_TRUE(at(goto_line.parameters[0], 708, 12, 4));
	// GOTO takes one parameter, so the second place is expected to be the empty field, not
	// something left from elsewhere.
	EXPECT_TRUE(at(goto_line.parameters[1], 0, 0, 0));
	ExitFields far = exit_fields(lines, exits[1]);
	EXPECT_TRUE(at(far.word, 705, 8, 2));
	EXPECT_TRUE(at(far.to, 705, 11, 4));
	EXPECT_TRUE(at(exit_fields(lines, exits[0]).keyword, 704, 3, 4));
	EXPECT_TRUE(at(token_fields(lines, tokens[0]).parameters[0], 707, 10, 1));
	LineCursor fresh{&p.places.lines};
	EXPECT_TRUE(at(exit_fields(fresh, ExitPlace{1}).keyword, 1, 1, 4));
	EXPECT_TRUE(at(exit_fields(fresh, ExitPlace{709}).keyword, 0, 0, 0));
}

}
