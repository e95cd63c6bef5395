// The vocabulary: its listing in stored order up to the first entry
// numbered 255, the word kept for each number, and a vocabulary that
// leads outside the image.
#include <gtest/gtest.h>

#include "support.h"

namespace {

using namespace std::string_literals;

const std::string vocabulary = section_titles[section_vocabulary];

// The word table shows through an entry of the vocabulary action table:
// its verb and noun texts, then empty lists.
std::string entry_shown(const std::string &verb_and_noun)
{
	return verb_and_noun + " conds \n          acts  \n\n";
}

TEST(Vocabulary, ListsInStoredOrderAndKeepsTheFirstWordOfEachNumber)
{
	struct Case {
		const char *name;
		std::vector<Word> words;
		std::string listed;
		std::uint8_t verb, noun;
		std::string shown;
	};
	const Case cases[] = {
		{"synonyms",
	         {{"NORT", 1}, {"N", 1}, {"*END", 255}},
	         "NORT    1\nN       1\n*END  255\n\n",
	         1,
	         255,
	         "NORT *END"},
		{"end entry first", {{"STOP", 255}, {"NORT", 1}}, "STOP  255\n\n", 1, 255, " STOP"},
		{"entries after the end entry",
	         {{"NORT", 1}, {"*END", 255}, {"SOUT", 3}, {"LAST", 255}},
	         "NORT    1\n*END  255\n\n",
	         3,
	         255,
	         " *END"},
		{"two numbered 0",
	         {{"TAKE", 0}, {"GET", 0}, {"*END", 255}},
	         "TAKE    0\nGET     0\n*END  255\n\n",
	         255,
	         0,
	         "*END TAKE"},
		{"character 0 inside a word",
	         {{"N\0RT"s, 1}, {"*END", 255}},
	         "N\0RT    1\n*END  255\n\n"s,
	         1,
	         255,
	         "N *END"},
		{"all eight bits of a character",
	         {{"CAF\xc9", 1}, {"*END", 255}},
	         "CAF\xc9    1\n*END  255\n\n",
	         1,
	         255,
	         "CAF\xc9 *END"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Database db;
		db.vocabulary = c.words;
		db.actions = {{c.verb, c.noun, {}, {}}};
		Result r = list(db);
		EXPECT_EQ(in_section(r, vocabulary), completed(c.listed));
		EXPECT_EQ(in_section(r, "Vocabulary action table"), completed(entry_shown(c.shown)));
	}
}

Bytes entry(const std::string &word, std::uint8_t number)
{
	return chars(word) + Bytes{number};
}

// The vocabulary moved to the image's end, as exactly these bytes.
Bytes vocabulary_at_end(const Bytes &entries)
{
	Bytes image = lay_out(Database{}, edt80);
	put_word(image, header::vocabulary, address(edt80, append(image, entries)));
	return image;
}

// Nothing after the end entry is read.
TEST(Vocabulary, EndEntryAsTheLastBytesOfTheImage)
{
	EXPECT_EQ(in_section(list_image(vocabulary_at_end(entry("NORT", 1) + entry("*END", 255))), vocabulary),
	          completed("NORT    1\n*END  255\n\n"));
}

// The word table is filled before the first section, so a vocabulary that
// leaves the image leaves only the banner.
TEST(Vocabulary, LeadingOutsideTheImageStopsBeforeTheFirstSection)
{
	const Bytes image = lay_out(Database{}, edt80);
	Bytes at_image_end = image, far_beyond = image;
	put_word(at_image_end, header::vocabulary, address(edt80, image.size()));
	put_word(far_beyond, header::vocabulary, 0xffff);
	const std::pair<const char *, Bytes> cases[] = {
		{"no end entry", vocabulary_at_end(entry("NORT", 1) + entry("SOUT", 3))},
		{"end entry without its number", vocabulary_at_end(entry("NORT", 1) + chars("*END"))},
		{"address at the image's end", at_image_end},
		{"address far beyond the image", far_beyond},
	};
	for (const auto &[name, faulty] : cases) {
		SCOPED_TRACE(name);
		EXPECT_EQ(list_image(faulty), stopped(banner(edt80.file_name)));
	}
}

}
