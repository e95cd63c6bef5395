// A game written with names by --source: built back it is the same file,
// and edited by name (an item inserted, one renamed) every reference
// follows its item.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "support.h"

namespace {

struct Sample {
	Scratch s;
	std::string named; // the sample's source with names
	Sample()
	{
		std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/EDT80.EXE", s.path("EDT80.EXE"));
		Result r = run_morvel(s, {"--source", "--names", "EDT80.EXE"});
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		named = r.out;
	}
	Result build(const std::string &source, const std::string &out)
	{
		write_file(s.path("game.txt"), Bytes(source.begin(), source.end()));
		return run_morvel(s, {"--build", "game.txt", "--host", "EDT80.EXE", "-o", out});
	}
};

// Every FROM in the text written TO. Cut by hand, as elsewhere in the
// tests: g++ 12 gives false alarms in <regex> when it optimizes.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
	for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
	return text;
}

// A name written TO wherever FROM stands as a whole name.
std::string renamed(std::string text, const std::string &from, const std::string &to)
{
	auto in_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
	for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
		if (at + from.size() == text.size() || !in_name(text[at + from.size()]))
			text.replace(at, from.size(), to);
	return text;
}

// Whether a line starts with one of the fields and then a digit.
bool any_numbered(const std::string &text, const std::vector<std::string> &starts)
{
	for (const std::string &start : starts)
		for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
			if (at + start.size() < text.size() &&
			    std::isdigit(static_cast<unsigned char>(text[at + start.size()])))
				return true;
	return false;
}

// The numbers of the listing's MESSAGE actions, in order.
std::vector<int> messages_listed(const std::string &listing)
{
	std::vector<int> numbers;
	for (std::size_t at = listing.find("MESSAGE "); at != std::string::npos;
	     at = listing.find("MESSAGE ", at + 1)) {
		std::size_t digits = listing.find_first_not_of(' ', at + 7);
		if (digits != std::string::npos && std::isdigit(static_cast<unsigned char>(listing[digits])))
			numbers.push_back(std::stoi(listing.substr(digits)));
	}
	return numbers;
}

TEST(SourceNames, SampleBuildsBackByteForByte)
{
	Sample g;
	EXPECT_NE(g.named.find("message @the_cottage_door The cottage door is locked.\n"), std::string::npos);
	EXPECT_NE(g.named.find("object @brass_key @jetty A brass key\n"), std::string::npos);
	EXPECT_NE(g.named.find("object @keepers_logbook @cottage The keeper's logbook\n"), std::string::npos);
	EXPECT_NE(g.named.find("  do MESSAGE @the_cottage_door\n"), std::string::npos);
	EXPECT_NE(g.named.find("  exit WEST @cliff_path\n"), std::string::npos);
	EXPECT_FALSE(any_numbered(g.named, {"\nmessage ", "\nlocation ", "\nobject ", "\nsystem "}));
	std::vector<std::string> references;
	for (const char *keyword : {"if", "do"})
		for (const char *code : {"MESSAGE", "GOTO", "GET", "AT", "PRESENT"})
			references.push_back(std::string("\n  ") + keyword + " " + code + " ");
	EXPECT_FALSE(any_numbered(g.named, references));
	ASSERT_EQ(g.build(g.named, "rebuilt.exe"), (Result{"", "", 0}));
	EXPECT_TRUE(read_file(g.s.path("rebuilt.exe")) == read_file(g.s.path("EDT80.EXE")));
}

// A message inserted above all the others and one renamed: every MESSAGE
// of the listing names the number after its old one.
TEST(SourceNames, AnInsertedMessageMovesEveryReference)
{
	Sample g;
	std::string edited = renamed(g.named, "@the_cottage_door", "@door_locked");
	std::size_t first = edited.find("\nmessage ");
	ASSERT_NE(first, std::string::npos);
	edited.insert(first + 1, "message @new A message inserted first.\n");
	ASSERT_EQ(g.build(edited, "inserted.exe"), (Result{"", "", 0}));
	Result before = run_morvel(g.s, {"EDT80.EXE"}), after = run_morvel(g.s, {"inserted.exe"});
	std::vector<int> moved = messages_listed(before.out);
	ASSERT_GT(moved.size(), 10u);
	for (int &n : moved)
		n++;
	EXPECT_EQ(messages_listed(after.out), moved);
	EXPECT_NE(after.out.find("A message inserted first."), std::string::npos);
}

// The names of an earlier source come back by item number, flags with
// them, after the file has been rebuilt; an item the earlier source lacks
// gets a made name, and one it has but does not name keeps its number.
TEST(SourceNames, NamesComeBackFromAnEarlierSource)
{
	Sample g;
	// of the same length, so that its texts wrap as before
	std::string edited = renamed(g.named, "@cliff_path", "@cliff_walk");
	for (const char *code : {" ZERO", " NOTZERO", " SET", " CLEAR"})
		edited = replaced(edited, std::string(code) + " 11\n", std::string(code) + " @door_unlocked\n");
	edited.insert(edited.find("\n\nword "), "\n\nflag @door_unlocked 11");
	ASSERT_EQ(g.build(edited, "edited.exe"), (Result{"", "", 0}));
	Result again = run_morvel(g.s, {"--source", "--names-from", "game.txt", "edited.exe"});
	EXPECT_EQ(again.status, 0);
	auto body = [](const std::string &source) { return source.substr(source.find('\n')); };
	EXPECT_EQ(body(again.out), body(edited));

	Result numbered = run_morvel(g.s, {"--source", "EDT80.EXE"});
	std::string old = numbered.out;
	std::size_t last = old.rfind("\nsystem ");
	old.erase(last, old.find('\n', last + 1) - last);
	write_file(g.s.path("old.txt"), Bytes(old.begin(), old.end()));
	Result from_numbers = run_morvel(g.s, {"--source", "EDT80.EXE", "--names-from", "old.txt"});
	EXPECT_EQ(from_numbers.status, 0);
	std::string want = numbered.out;
	want.replace(last + 1, std::string("system 8").size(), "system @you_cannot_carry");
	EXPECT_EQ(body(from_numbers.out), body(want));
}

// A text that opens with '@' and a letter would read as a name: its '@'
// is written as an escape, with names or without, and builds back.
TEST(SourceNames, ATextThatReadsAsANameIsEscaped)
{
	Database db;
	db.messages = {text("@home is where"), text("@ home"), text("a@b")};
	db.locations = {{text("@x"), {}}};
	EXPECT_EQ(list(db).status, 0);
	Scratch s;
	write_file(s.path("EDT80.EXE"), edt_file(lay_out(db, edt80), edt80));
	std::string source = run_morvel(s, {"--source", "EDT80.EXE"}).out;
	EXPECT_NE(source.find("message 0 \\x40home is where\nmessage 1 @ home\nmessage 2 a@b\n"), std::string::npos);
	EXPECT_NE(source.find("location 0 \\x40x\n"), std::string::npos);
}

TEST(SourceNames, OptionsAreToldTheirMistakes)
{
	Sample g;
	write_file(g.s.path("bad.txt"), Bytes{'m', 'e', 's', 's', 'a', 'g', 'e', ' ', 'x', '\n'});
	const std::pair<std::vector<std::string>, std::string> cases[] = {
		{{"--source", "--names", "--names-from", "bad.txt", "EDT80.EXE"},
	         "Options --names and --names-from go one at a time"},
		{{"--source", "EDT80.EXE", "--names-from"}, "Option --names-from takes one argument"},
		{{"--source", "--names", "EDT80.EXE", "other"}, "Unexpected argument other"},
		{{"--source", "--names", "--names"}, "Option --names is given twice"},
	};
	for (const auto &[args, message] : cases) {
		Result r = run_morvel(g.s, args);
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.err.substr(0, r.err.find('\n')), message);
		EXPECT_EQ(r.out, "");
	}
	Result bad = run_morvel(g.s, {"--source", "--names-from", "bad.txt", "EDT80.EXE"});
	EXPECT_EQ(bad, (Result{"",
	                       "bad.txt:1:9: message number 'x' is not a number from 0 to 255\n"
	                       "bad.txt:1:1: the vocabulary does not end with a word numbered 255\n",
	                       1}));
	Result missing = run_morvel(g.s, {"--source", "--names-from", "none.txt", "EDT80.EXE"});
	EXPECT_EQ(missing.status, 1);
	EXPECT_EQ(missing.out, "");
}

}
