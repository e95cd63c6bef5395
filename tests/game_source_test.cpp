// The text form of a game: what a well-formed source lays out, and the
// file:line message for each kind of malformed source.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "../fuzz/seed.h"
#include "game_source.h"
#include "support.h"

namespace {

Database parse(const std::string &source)
{
	seed::keep_source_if_asked(source);
	std::istringstream in(source);
	return parse_game(in, "game");
}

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
	Database db = parse(
		"# a comment\r\n"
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
	Database want;
	want.portable = 2;
	want.border_color = 4;
	want.vocabulary = {{"GO", 1}, {"G", 1}, {"*", 255}};
	want.locations = {{inverse("Hut") + chars("  Dark and cold.") + Bytes{end_mark}, {{1, 0}}}};
	want.objects = {{text("A hat"), 253}, {text("A stone"), 3}};
	want.actions = {{1, 255, {13, 5, 200}, {32, 1, 2, 4}}};
	want.statuses = {{255, 255, {}, {}}};
	want.system_messages = {text("Eh?")};
	EXPECT_EQ(lay_out(db, edt80), lay_out(want, edt80));
}

// What the language adds to say everything a database holds: escapes,
// every end of a text, words by number, codes by number, any colour, and
// texts counted after a table's stored 0.
TEST(GameSource, SaysWhatATableCanHold)
{
	Database db = parse(
		"text-color 200\n"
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
	want.vocabulary = {{"G O", 1}, {"\xff\\", 2}, {"G O", 3}, {"*", 255}};
	want.messages = {text(" a{b}  c\x01\x7f"), inverse("x") + Bytes{inverse_end_mark}, chars("last line") + Bytes{0},
	                 {}};
	want.locations = {{text(""), {{40, 1}, {1, 2}}}};
	want.statuses = {{7, 2, {36, 5, 200}, {40, 12}}};
	EXPECT_TRUE(lay_out(db, edt80) == lay_out(want, edt80));
}

struct ErrorCase {
	const char *source, *message;
};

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
	{"word * 255\nmessage 0 {Hello\n",             "game:2:17: '{' is not closed on its line"},
	{"word * 255\nmessage 0 Hel}lo\n",             "game:2:14: '}' outside an inverse stretch"},
	{"word * 255\nmessage 0 {He{llo}\n",           "game:2:14: '{' inside an inverse stretch"},
	{"word * 255\nmessage 0 Caf\xc3\xa9\n",        "game:2:14: character 195 is not printable ASCII: write it \\xc3"},
	{"word * 255\nmessage 0 a\\qb\n",              "game:2:12: unknown escape in a text: write \\\\, \\{, \\}, \\xHH, \\0 or \\i"},
	{"word * 255\nmessage 0 a\\x4\n",              "game:2:12: '\\x' takes two hexadecimal digits"},
	{"word * 255\nmessage 0 a\\x80\n",             "game:2:12: a text's characters run from \\x01 to \\x7f"},
	{"word * 255\nmessage 0 a\\0b\n",              "game:2:12: '\\0' ends a text: it stands last, outside braces"},
	{"word * 255\nmessage 0 a\\0\nmessage 1 b\n",  "game:3:11: the texts of its table ended with '\\0' above: message 1 can hold none"},
	{"word * 255\nmessage 0 a\\i\n+ b\n",          "game:3:1: a '+' line continues a text, and there is none above it"},
	{"word * 255\n+ more\n",                       "game:2:1: a '+' line continues a text, and there is none above it"},
	{"word * 255\nexit * 0\n",                     "game:2:6: an exit needs a location line above it"},
	{"word * 255\nlocation 0 Hut\nexit N 0\n",     "game:3:6: unknown word 'N'"},
	{"word \\x01N 1\nword * 255\nlocation 0 Hut\nexit \x01N 0\n", "game:4:6: unknown word '\x01N'"},
	{"word * 255\nlocation 0 Hut\nexit * 0\n",     "game:3:6: word 255 ends an exit list and cannot be an exit's word"},
	{"word * 255\nobject 0 lost A hat\n",          "game:2:10: start location 'lost' is not a number from 0 to 255"},
	{"word * 255\nobject 0 253 A hat\n",           "game:2:10: start location 253 would read as a state: write carried, worn or not-created"},
	{"word Z 0\nword * 255\naction Z *\n",         "game:3:8: a verb numbered 0 would end the table"},
	{"word * 255\nif AT 1\n",                      "game:2:4: an 'if' line needs an action or status line above it"},
	{"word * 255\nstatus * *\nif HERE 1\n",        "game:3:4: unknown condition 'HERE'"},
	{"word * 255\nstatus * *\nif GET 1\n",         "game:3:4: GET is an action: write it with 'do'"},
	{"word * 255\nstatus * *\ndo AT 1\n",          "game:3:4: AT is a condition: write it with 'if'"},
	{"word * 255\nstatus * *\nif PRESENT\n",       "game:3:11: PRESENT takes 1 parameter, not 0"},
	{"word * 255\nstatus * *\ndo PLUS 1 2 3\n",    "game:3:13: PLUS takes 2 parameters, not 3"},
	{"word * 255\nstatus * *\ndo 40 1\n",          "game:3:7: 40 takes 0 parameters, not 1"},
	{"word * 255\nstatus * *\nif 255\n",           "game:3:4: code 255 ends a list and names no condition"},
	{"word * 255\nstatus * *\ndo OK\nif AT 1\n",   "game:4:4: an entry's conditions come before its actions"},
	{"word * 255\ntext-color 256\n",               "game:2:12: text-color '256' is not a number from 0 to 255"},
};

TEST(GameSource, MalformedSourceNamesItsLine)
{
	for (const ErrorCase &c : error_cases)
		EXPECT_EQ(error_of(c.source), c.message) << c.source;
}

// After a faulty line the parse goes on, the lines that belong to it
// skipped, so that each problem is named once.
TEST(GameSource, NamesEveryProblemOnce)
{
	EXPECT_EQ(error_of("word * 255\n"
	                   "message 1 Skips message 0\n"
	                   "message 2 Follows on\n"
	                   "location 0 Hut\n"
	                   "  exit NOWHERE 1\n"
	                   "action GO *\n"
	                   "  if AT 1\n"
	                   "  do MESSAGE\n"),
	          "game:2:9: expected message 0, not 1\n"
	          "game:5:8: unknown word 'NOWHERE'\n"
	          "game:6:8: unknown word 'GO'");
}

}
