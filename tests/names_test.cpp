// Items and flags named in a source: a name stands for its number wherever
// a number of its kind goes, and each mistake is told at its column.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "../fuzz/seed.h"
#include "../src/game/game_source.h"
#include "../src/game/names.h"
#include "support.h"

namespace {

// Takes only a source that parses: a mistake leaves parse_game as an exception, which fails a test
// that calls this directly, while error_of turns it into text. The second argument is the name
// that opens each expected message, as in "game:3:9:".
Database parse(const std::string &source)
{
	// Comes before the parse, so that a source parse_game rejects has been handed over too.
	seed::keep_source_if_asked(source);
	return parse_game(std::string_view(source), "game");
}

// Gives the whole text of the exception, position included. Only std::runtime_error is caught, so
// any other kind still fails the test instead of passing for a message.
std::string error_of(const std::string &source)
{
	try {
		parse(source);
	} catch (const std::runtime_error &e) {
		return e.what();
	}
	return "(no error)";
}

// Names used above their definitions, a name beside a number, items
// numbered by their place among their kind, and flags: the same database
// as the one written with numbers.
TEST(Names, StandForTheirNumbers)
{
	// Items without a number take the next of their kind: @hello is message 0, @at message 2,
	// after 1 @creak. In "message 3 @ home" the '@' is followed by a space, so it opens the text
	// and is no name. "do 18 @hello" uses a name with an action given by number.
	Database named = parse("word GO 1\n"
	                       "word * 255\n"
	                       "flag @door_open 5\n"
	                       "action GO *\n"
	                       "  if ZERO @door_open\n"
	                       "  if PRESENT @Key-2\n"
	                       "  do SET @door_open\n"
	                       "  do MESSAGE @creak\n"
	                       "  do PLACE @Key-2 @hall\n"
	                       "  do SWAP @lamp @Key-2\n"
	                       "  do GOTO @hall\n"
	                       "  do 18 @hello\n"
	                       "message @hello Hello\n"
	                       "message 1 @creak The door creaks.\n"
	                       "message @at A text that starts with @ alone: @ home\n"
	                       "message 3 @ home\n"
	                       "location @hut {Hut}\n"
	                       "  exit GO @hall\n"
	                       "location 1 @hall Hall\n"
	                       "  exit GO 0\n"
	                       "object @lamp carried A lamp\n"
	                       "object 1 @Key-2 @hall A key\n"
	                       "system @eh Eh?\n");
	// Each name is replaced by its number, so "object 1 @Key-2 @hall" becomes "object 1 1": the
	// item's own name vanishes and the second 1 is the location it starts at.
	Database numbered = parse("word GO 1\n"
	                          "word * 255\n"
	                          "action GO *\n"
	                          "  if ZERO 5\n"
	                          "  if PRESENT 1\n"
	                          "  do SET 5\n"
	                          "  do MESSAGE 1\n"
	                          "  do PLACE 1 1\n"
	                          "  do SWAP 0 1\n"
	                          "  do GOTO 1\n"
	                          "  do 18 0\n"
	                          "message 0 Hello\n"
	                          "message 1 The door creaks.\n"
	                          "message 2 A text that starts with @ alone: @ home\n"
	                          "message 3 @ home\n"
	                          "location 0 {Hut}\n"
	                          "  exit GO 1\n"
	                          "location 1 Hall\n"
	                          "  exit GO 0\n"
	                          "object 0 carried A lamp\n"
	                          "object 1 1 A key\n"
	                          "system 0 Eh?\n");
	// Comparing the laid-out images covers every byte at once, and shows that a name leaves
	// nothing behind in them.
	EXPECT_EQ(lay_out(named, edt80), lay_out(numbered, edt80));
}

// The places of names, for the editor: each definition with its kind and
// number, each use with the definition it names.
TEST(Names, RecordsDefinitionsAndUses)
{
	// The last line is wrong on purpose, a condition after an action. parse_source collects errors
	// where parse throws, so the names and uses found are still there to check.
	ParsedSource p = parse_source("word * 255\n"
	                              "message 0 @hi Hi\n"
	                              "location @hut Hut\n"
	                              "status * *\n"
	                              "  do MESSAGE @hi\n"
	                              "  if AT @hut\n");
	ASSERT_EQ(p.names.size(), 2u);
	EXPECT_EQ(p.names[1].name, "@hut");
	EXPECT_EQ(p.names[1].kind, item_kind::location);
	EXPECT_EQ(p.names[1].number, 0);
	EXPECT_EQ(p.names[1].at.line, 3);
	EXPECT_EQ(p.names[1].at.column, 10);
	EXPECT_EQ(p.places.locations[0].number.line, 0);
	// Only @hi counts as a use; the @hut on the rejected condition line is not recorded.
	ASSERT_EQ(p.uses.size(), 1u);
	EXPECT_EQ(p.uses[0].at.line, 5);
	EXPECT_EQ(p.uses[0].at.column, 14);
	// An index into names, not an item number: 0 is @hi, the first definition.
	EXPECT_EQ(p.uses[0].definition, 0u);
	EXPECT_TRUE(p.uses[0].fits);
	// Two ways for a use to fail: @m exists but is a message where GOTO takes a location, so it
	// keeps its definition and does not fit; @n has no definition at all.
	ParsedSource wrong = parse_source("word * 255\nmessage @m\nstatus * *\n  do GOTO @m\n  do MESSAGE @n\n");
	ASSERT_EQ(wrong.uses.size(), 2u);
	EXPECT_EQ(wrong.uses[0].definition, 0u);
	EXPECT_FALSE(wrong.uses[0].fits);
	EXPECT_EQ(wrong.uses[1].definition, no_definition);
	ASSERT_EQ(p.errors.size(), 1u);
	EXPECT_EQ(p.errors[0].text, "an entry's conditions come before its actions");
}

struct NameError {
	std::string lines, message; // lines after "word * 255"
};

// Follows the quoted name in a message. The 32 characters are counted without the '@'.
const std::string malformed = ": a name is '@' and a letter, then letters, digits, '_' or '-', 32 characters at most";

// clang-format off
const NameError name_errors[] = {
	{"message @lamp_lit Lit.\nstatus * *\n  do MESSAGE @lamp_lt\n",
	 "game:4:14: unknown name '@lamp_lt'; did you mean '@lamp_lit' (line 2)?"},
	{"status * *\n  do MESSAGE @nowhere\n",                  "game:3:14: unknown name '@nowhere'"},
	{"message @lamp_lit Lit.\nstatus * *\n  do GOTO @lamp_lit\n",
	 "game:4:11: '@lamp_lit' is a message; GOTO takes a location"},
	{"flag @f 3\nobject @hat @f A hat\n",                   "game:3:13: '@f' is a flag; an object starts at a location"},
	{"location 0\n  exit =1 @Hut\nlocation @hut\n",          "game:3:11: unknown name '@Hut'; did you mean '@hut' (line 4)?"},
	{"object @hat carried\nlocation 0\n  exit =1 @hat\n",    "game:4:11: '@hat' is an object; an exit leads to a location"},
	{"message @m\nmessage @m\n",                             "game:3:9: '@m' is already defined at line 2"},
	{"message @m\nflag @m 2\n",                              "game:3:6: '@m' is already defined at line 2"},
	{"message @1m\n",                                        "game:2:9: malformed name '@1m'" + malformed},
	{"message 0 @a!\n",                                      "game:2:11: malformed name '@a!'" + malformed},
	{"status * *\n  do SET @\n",                             "game:3:10: malformed name '@'" + malformed},
	{"message @" + std::string(33, 'a') + "\n",             "game:2:9: malformed name '@" + std::string(33, 'a') + "'" + malformed},
	{"flag 5\n",                                             "game:2:6: a flag line names a flag: flag @NAME N"},
	{"flag @f 256\n",                                        "game:2:9: flag number '256' is not a number from 0 to 255"},
	{"flag @f 2\nstatus * *\n  if CHANCE @f\n",             "game:4:13: this parameter of CHANCE is a number, not a name"},
	{"flag @f 2\nstatus * *\n  do LET @f @f\n",             "game:4:13: this parameter of LET is a number, not a name"},
};
// clang-format on

TEST(Names, MistakesAreToldAtTheirColumn)
{
	for (const NameError &c : name_errors)
		EXPECT_EQ(error_of("word * 255\n" + c.lines), c.message) << c.lines;
	// The longest name allowed, one character shorter than the 33 rejected in the table.
	EXPECT_EQ(error_of("word * 255\nmessage @" + std::string(32, 'a') + "\n"), "(no error)");
}

// A wrong number is one error, and the items after it count on from the
// number that was due or from the wrong one, without another.
TEST(Names, AWrongNumberIsOneError)
{
	std::string source = "word * 255\n";
	for (int n = 0; n < 10; n++)
		source += "message " + std::to_string(n) + "\n";
	// After 100, the numbers 11, 12 and 13 go on from the 10 that was due, and 104 goes on from
	// 100, being four items later. Both ways of counting are accepted, even mixed.
	source += "message 100\nmessage 11\nmessage 12\nmessage 13 @m\nmessage 104\nstatus * *\n  do MESSAGE @m\n";
	ParsedSource p = parse_source(source);
	ASSERT_EQ(p.errors.size(), 1u);
	EXPECT_EQ(p.errors[0].text, "expected message 10, not 100");
	EXPECT_EQ(p.errors[0].line, 12);
	EXPECT_EQ(p.db.messages.size(), 15u);
	// @m stands for 13, its place in the list, undisturbed by the wrong number before it; 18 is
	// MESSAGE.
	EXPECT_EQ(p.db.statuses[0].actions, (Bytes{18, 13}));
}

// A lone CR ends a line as LF and CR LF do, and lines count alike.
TEST(Names, EveryLineEndEndsALine)
{
	std::string lf = "word GO 1\nword * 255\nmessage @a A\n+ b\naction GO *\n  do MESSAGE @a\n";
	std::string cr = lf, mixed;
	for (char &c : cr)
		if (c == '\n')
			c = '\r';
	// The position of each LF picks its replacement. The six here, at 9, 20, 33, 37, 49 and 65,
	// become CR LF, LF, CR LF, CR, CR and LF, so all three kinds occur.
	for (std::size_t k = 0; k < lf.size(); k++)
		mixed += lf[k] != '\n' ? std::string(1, lf[k]) : k % 3 == 0 ? "\r\n" : k % 3 == 1 ? "\r" : "\n";
	EXPECT_EQ(lay_out(parse(cr), edt80), lay_out(parse(lf), edt80));
	EXPECT_EQ(lay_out(parse(mixed), edt80), lay_out(parse(lf), edt80));
	EXPECT_EQ(error_of("word * 255\rmessage 1\r\n\rmessage @x\r"), "game:2:9: expected message 0, not 1");
	EXPECT_EQ(parse_source("word * 255\r\rroom\r").errors[0].line, 3);
}

}
// A name is made of a text's opening words however long the text is,
// and items whose texts open alike take "_2", "_3"... in turn, skipping
// those taken.
TEST(Names, MadeOfOpeningWordsAndMadeUnique)
{
	// About 260,000 characters, of which only the first few words may matter to the name.
	std::string long_text = "The lamp is lit";
	for (int k = 0; k < 20000; k++)
		long_text += " and it burns";
	// A title of 10 limits the name to the first 10 characters, "Cliff Path"; 0 sets no such
	// limit.
	struct made_case {
		std::string text;
		std::size_t title;
		bool drop_article;
		std::string name;
	};
	const std::string x28(28, 'x');
	// Names take at most three words, in lower case, and at most 32 characters after the '@'. The
	// two x28 cases land on exactly 32: 28 + 2 + 2, and 30 + 2 where a further "_q" would not fit.
	// A text without words falls back on the kind and number, as in @message_7.
	const made_case cases[] = {
		{long_text, 0, true, "@lamp_is_lit"},
		{long_text, 0, false, "@the_lamp_is"},
		{"Cliff Path. A narrow path.", 10, false, "@cliff_path"},
		{"the " + x28 + " y z q", 0, true, "@" + x28 + "_y_z"},
		{"the " + x28 + "yy z q", 0, true, "@" + x28 + "yy_z"},
		{"...", 0, false, "@message_7"},
	};
	for (const made_case &c : cases)
		EXPECT_EQ(builder::made_name(c.text, c.title, c.drop_article, "message", 7), c.name) << c.name;

	std::set<std::string> taken = {"@lamp", "@lamp_3", "@" + std::string(32, 'a')};
	// Captures the set by reference, so names added in the loop below count as taken at the next
	// call.
	auto is_taken = [&taken](const std::string &n) { return taken.count(n) != 0; };
	int suffix = 2;
	std::vector<std::string> made;
	// Each name is inserted as soon as it is made; without that, the next call could return it
	// again.
	for (int k = 0; k < 4; k++)
		made.push_back(*taken.insert(builder::unique_name("@lamp", is_taken, suffix)).first);
	EXPECT_EQ(made, (std::vector<std::string>{"@lamp_2", "@lamp_4", "@lamp_5", "@lamp_6"}));
	// Without a suffix argument the search still passes over everything taken, now @lamp and _2 to
	// _6.
	EXPECT_EQ(builder::unique_name("@lamp", is_taken), "@lamp_7");
	// The base is cut from 32 to 30 characters so that "_2" fits within the limit.
	EXPECT_EQ(builder::unique_name("@" + std::string(32, 'a'), is_taken), "@" + std::string(30, 'a') + "_2");
}
