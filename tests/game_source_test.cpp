// The text form of a game: what a well-formed source lays out, and the
// file:line message for each kind of malformed source.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "game_source.h"
#include "support.h"

namespace {

Database parse(const std::string &source)
{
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

struct ErrorCase {
	const char *source, *message;
};

const ErrorCase error_cases[] = {
	{"word * 255\nroom 0 Hut\n",                   "game:2: unknown line kind 'room'"},
	{"word NORTH 1\n",                             "game:1: word 'NORTH' is longer than four characters"},
	{"word N 1\nword N 2\n",                       "game:2: word 'N' is already defined"},
	{"word N 256\n",                               "game:1: word number '256' is not a number from 0 to 255"},
	{"word N x1\n",                                "game:1: word number 'x1' is not a number from 0 to 255"},
	{"word N\n",                                   "game:1: missing word number"},
	{"word N 1 2\n",                               "game:1: unexpected '2'"},
	{"word * 255\nword N 1\n",                     "game:2: the vocabulary has already ended with its word numbered 255"},
	{"word N 1\n",                                 "game:1: the vocabulary does not end with a word numbered 255"},
	{"word * 255\nmessage 1 Hello\n",              "game:2: expected message 0, not 1"},
	{"word * 255\nmessage 0 {Hello\n",             "game:2: '{' is not closed on its line"},
	{"word * 255\nmessage 0 Hel}lo\n",             "game:2: '}' outside an inverse stretch"},
	{"word * 255\nmessage 0 {He{llo}\n",           "game:2: '{' inside an inverse stretch"},
	{"word * 255\nmessage 0 Caf\xc3\xa9\n",        "game:2: character 195 is not printable ASCII"},
	{"word * 255\n+ more\n",                       "game:2: a '+' line continues a text, and there is none above it"},
	{"word * 255\nexit * 0\n",                     "game:2: an exit needs a location line above it"},
	{"word * 255\nlocation 0 Hut\nexit N 0\n",     "game:3: unknown word 'N'"},
	{"word * 255\nobject 0 lost A hat\n",          "game:2: start location 'lost' is not a number from 0 to 255"},
	{"word * 255\nobject 0 253 A hat\n",           "game:2: start location 253 would read as a state: write carried, worn or not-created"},
	{"word Z 0\nword * 255\naction Z *\n",         "game:3: a verb numbered 0 would end the table"},
	{"word * 255\nif AT 1\n",                      "game:2: an 'if' line needs an action or status line above it"},
	{"word * 255\nstatus * *\nif HERE 1\n",        "game:3: unknown condition 'HERE'"},
	{"word * 255\nstatus * *\nif GET 1\n",         "game:3: GET is an action: write it with 'do'"},
	{"word * 255\nstatus * *\ndo AT 1\n",          "game:3: AT is a condition: write it with 'if'"},
	{"word * 255\nstatus * *\nif PRESENT\n",       "game:3: PRESENT takes 1 parameter, not 0"},
	{"word * 255\nstatus * *\ndo PLUS 1 2 3\n",    "game:3: PLUS takes 2 parameters, not 3"},
	{"word * 255\nstatus * *\ndo OK\nif AT 1\n",   "game:4: an entry's conditions come before its actions"},
	{"word * 255\ntext-color 16\n",                "game:2: text-color runs from 0 to 15"},
};

TEST(GameSource, MalformedSourceNamesItsLine)
{
	for (const ErrorCase &c : error_cases)
		EXPECT_EQ(error_of(c.source), c.message) << c.source;
}

}
