// Games that git can diff: "--source --salvage" writes a damaged file's
// source as a success, and the two lines of the recipe make "git diff"
// and "git log -p" show the game's source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../fuzz/seed.h"
#include "damage.h"
#include "support.h"

namespace {

// The faults stay on standard error and in the source; only the status
// says otherwise, in either order of the two options.
TEST(Salvage, DamagedFileSourceIsASuccess)
{
	for (const Damage &d : damages()) {
		SCOPED_TRACE(d.table);
		Scratch s;
		write_file(s.path("EDT80.EXE"), edt_file(d.image, edt80));
		Result plain = run_morvel(s, {"--source", "EDT80.EXE"});
		ASSERT_EQ(plain.status, 1);
		EXPECT_NE(plain.out.find(" could not be read"), std::string::npos);
		for (const char *first : {"--source", "--salvage"}) {
			std::string second = first == std::string("--source") ? "--salvage" : "--source";
			EXPECT_EQ(run_morvel(s, {first, second, "EDT80.EXE"}), (Result{plain.out, plain.err, 0}));
		}
	}
	Scratch s;
	EXPECT_EQ(run_morvel(s, {"--source", "--salvage", "absent.exe"}), (Result{"", "Unable to load file\n", 1}));
}

// Three or four of every item, so that a lost one stands between kept ones.
Database four_game()
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"SOUT", 2}, {"EAST", 3}, {"LAMP", 20}, {"*END", 255}};
	db.messages = {text("Hello."), text("Bye."), text("Again.")};
	db.locations = {{text("A cave."), {{1, 1}}},
	                {text("A hall."), {{2, 0}, {1, 2}}},
	                {text("A yard."), {{3, 3}}},
	                {text("A well."), {{2, 2}}}};
	db.objects = {{text("A lamp"), 254}, {text("A key"), 1}, {text("A rope"), 2}};
	db.actions = {{1, 20, {4, 0}, {20, 0, 5}}, {2, 255, {}, {17, 1}}, {3, 255, {4, 1}, {17, 2}}};
	db.statuses = {{255, 255, {10, 50}, {18, 0}}, {255, 255, {4, 2}, {18, 1}}, {255, 255, {}, {5}}};
	db.system_messages = {text("Dark."), text("What now?"), text("Done.")};
	db.portable = 2;
	return db;
}

std::size_t slot(const Bytes &image, std::size_t header_pos, std::size_t item)
{
	return get_word(image, header_pos) - edt80.data_address + 2 * item;
}

constexpr std::uint16_t beyond = 0xffff;
const std::string beyond_offset = std::to_string(beyond - edt80.data_address);

// One damage: how it harms the image (returning the image offset of the
// first read that fails; the others lie beyond), the comments the source
// holds for what it loses, and the game the repair gives.
struct Loss {
	const char *name;
	std::function<std::string(Bytes &)> harm;
	std::vector<std::pair<const char *, std::string>> lost; // table, comment up to the offset
	std::function<void(Database &)> placeholders;
};

// A list appended where the image ends, whose reading runs off it.
std::string runs_off(Bytes &image, std::size_t at, const Bytes &bytes)
{
	put_word(image, at, address(edt80, append(image, bytes)));
	return std::to_string(image.size());
}

const Loss losses[] = {
	{"a message's pointer",
         [](Bytes &i) {
		 put_word(i, slot(i, header::message_texts, 1), beyond);
		 return beyond_offset;
	 },
         {{"messages", "# The text of message 1"}},
         [](Database &db) { db.messages[1] = text(""); }},
	{"a location's pointer",
         [](Bytes &i) {
		 put_word(i, slot(i, header::location_texts, 1), beyond);
		 return beyond_offset;
	 },
         {{"locations", "# The text of location 1"}},
         [](Database &db) { db.locations[1].description = text(""); }},
	{"an object's pointer",
         [](Bytes &i) {
		 put_word(i, slot(i, header::object_texts, 0), beyond);
		 return beyond_offset;
	 },
         {{"objects", "# The text of object 0"}},
         [](Database &db) { db.objects[0].description = text(""); }},
	{"a system message running off the image",
         [](Bytes &i) { return runs_off(i, slot(i, header::system_texts, 1), chars("no end")); },
         {{"system_messages", "# The text of system 1"}},
         [](Database &db) { db.system_messages[1] = text(""); }},
	{"an action entry's list pointer",
         [](Bytes &i) {
		 put_word(i, get_word(i, header::action_table) - edt80.data_address + 2, beyond);
		 return beyond_offset;
	 },
         {{"action_table", "# The if and do lines of action entry 0"}},
         [](Database &db) { db.actions[0].conditions = db.actions[0].actions = {}; }},
	{"a status entry's actions running off the image",
         [](Bytes &i) {
		 return runs_off(i, get_word(i, header::status_table) - edt80.data_address + 4 + 2,
	                         Bytes{4, 2, 255, 18});
	 },
         {{"status_table", "# The do lines of status entry 1"}},
         [](Database &db) { db.statuses[1].actions = {}; }},
	{"the movement walk cut after location 0",
         [](Bytes &i) {
		 return runs_off(i, slot(i, header::movement, 0), Bytes{1, 1, 255});
	 },
         {{"movement", "  # The exits of location 1"}},
         [](Database &db) { db.locations[1].exits = {}; }},
	{"the movement walk cut, and a later location's own pointer too",
         [](Bytes &i) {
		 put_word(i, slot(i, header::movement, 2), beyond);
		 return runs_off(i, slot(i, header::movement, 0), Bytes{1, 1, 255});
	 },
         {{"movement", "  # The exits of location 1"}, {"movement", "  # The exits of location 2"}},
         [](Database &db) { db.locations[1].exits = db.locations[2].exits = {}; }},
};

// The damaged file's document holds every item of the game the repair
// gives, but null for each lost item or list, and one record for each.
void expect_json_keeps(const Export &damaged, const Export &want, std::size_t lost)
{
	EXPECT_EQ(damaged.run.status, 1);
	EXPECT_EQ(damaged.doc["errors"].size(), lost);
	std::size_t nulls = 0;
	for (const table_row &t : tables) {
		const nlohmann::json &d = damaged.doc[t.key], &w = want.doc[t.key];
		ASSERT_EQ(d.is_array() ? d.size() : 0, w.is_array() ? w.size() : 0) << t.key;
		if (!d.is_array()) {
			EXPECT_EQ(d, w) << t.key;
			continue;
		}
		for (std::size_t k = 0; k < d.size(); k++) {
			nlohmann::json item = d[k];
			bool entry = item.is_object() && item.contains("actions");
			nulls += item.is_null() || (entry && item["actions"].is_null());
			if (item.is_null())
				continue;
			for (const char *list : {"conditions", "actions"})
				if (entry && item[list].is_null())
					item[list] = nlohmann::json::array();
			EXPECT_EQ(item, w[k]) << t.key << " " << k;
		}
	}
	EXPECT_EQ(nulls, lost);
}

// Each lost item is a placeholder with its comment, and the repaired
// source builds a file that lists as the game with those placeholders.
TEST(Salvage, KeepsEveryItemPastALostOne)
{
	for (const Loss &l : losses) {
		SCOPED_TRACE(l.name);
		Scratch s;
		Bytes image = lay_out(four_game(), edt80);
		std::string last = l.harm(image);
		seed::keep_if_asked(image, edt80, seed::source_view | seed::inverse_bit);
		write_file(s.path("EDT80.EXE"), edt_file(image, edt80));
		Result source = run_morvel(s, {"--source", "--salvage", "EDT80.EXE"});
		EXPECT_EQ(source.status, 0);
		std::string err;
		for (std::size_t k = 0; k < l.lost.size(); k++) {
			const auto &[table, comment] = l.lost[k];
			std::string offset = k == 0 ? last : beyond_offset;
			EXPECT_NE(source.out.find("\n" + comment +
			                          " could not be read: out-of-range pointer at image offset " + offset +
			                          "\n"),
			          std::string::npos)
				<< source.out;
			err += "Out-of-range pointer offset in " + std::string(table) + " at image offset " + offset +
			       "\n";
		}
		EXPECT_EQ(source.err, err);
		write_file(s.path("game.txt"), Bytes(source.out.begin(), source.out.end()));
		std::filesystem::create_directory(s.path("fixed"));
		ASSERT_EQ(without_warnings(run_morvel(
				  s, {"--build", "game.txt", "--host", "EDT80.EXE", "-o", "fixed/EDT80.EXE"})),
		          (Result{"", "", 0}));
		Database want = four_game();
		l.placeholders(want);
		write_file(s.path("WANT.EXE"), edt_file(lay_out(want, edt80), edt80));
		expect_json_keeps(export_file(s, "EDT80.EXE"), export_file(s, "WANT.EXE"), l.lost.size());
		Result listing = list_image(lay_out(want, edt80));
		listing.err.replace(listing.err.find("EDT80.EXE"), 0, "fixed/");
		EXPECT_EQ(run_morvel(s, {"fixed/EDT80.EXE"}), listing);
	}
}

// Runs a shell script in the folder with git kept from the user's own
// settings; returns its standard output, or a line saying it failed.
std::string shell(const Scratch &s, const std::string &script)
{
	std::ofstream(s.path("script.sh")) << "set -e\ncd '" << s.dir << "'\n"
					   << "export HOME='" << s.dir << "' GIT_CONFIG_NOSYSTEM=1\n"
					   << script;
	std::string command = "sh '" + s.path("script.sh") + "' >'" + s.path("script.out") + "' 2>&1";
	if (std::system(command.c_str()) != 0)
		return "(the script failed)\n" + read_file(s.path("script.out"));
	return read_file(s.path("script.out"));
}

// Another program is one comment line, its size and digest, and a success;
// a file that cannot be opened is still the listing's message.
TEST(Salvage, FileThatIsNoEditorFile)
{
	const struct {
		const char *name, *bytes, *digest;
	} cases[] = {
		{"EMPTY.EXE", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
		{"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
	};
	for (const auto &c : cases) {
		Scratch s;
		std::string bytes = c.bytes;
		write_file(s.path(c.name), Bytes(bytes.begin(), bytes.end()));
		seed::keep_bytes(Bytes{seed::source_view | seed::inverse_bit | seed::raw_bit} +
		                 Bytes(bytes.begin(), bytes.end()));
		EXPECT_EQ(run_morvel(s, {"--source", "--salvage", c.name}),
		          (Result{"# " + std::string(c.name) + " is not an editor file: " +
		                          std::to_string(bytes.size()) + " bytes, SHA-256 " + c.digest + "\n",
		                  "", 0}));
	}
	Scratch s;
	Bytes other = edt_file(lay_out(whole_game(), edt80), edt80);
	other[edt80.signature_at] ^= 1;
	write_file(s.path("OTHER.EXE"), other);
	Result r = run_morvel(s, {"--source", "--salvage", "OTHER.EXE"});
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.out.starts_with("# OTHER.EXE is not an editor file: " + std::to_string(other.size()) +
	                              " bytes, SHA-256 "))
		<< r.out;
	EXPECT_EQ(r.out.size(), r.out.find("SHA-256 ") + 8 + 64 + 1);
	EXPECT_EQ(run_morvel(s, {"--source", "OTHER.EXE"}), (Result{"", "Invalid ADVENTUREWRITER file\n", 1}));
}

// The recipe names the editor files alone; another program beside them
// diffs as git diffs any binary file.
TEST(Salvage, GitDiffShowsTheChangedSourceLine)
{
	Scratch s;
	Database db = whole_game();
	write_file(s.path("EDT80.EXE"), edt_file(lay_out(db, edt80), edt80));
	write_file(s.path("SETUP.EXE"), Bytes{'M', 'Z', 0, 1, 2});
	ASSERT_EQ(shell(s, "git init -q\n"
	                   "git config user.name Tester\n"
	                   "git config user.email tester@example.org\n"
	                   "echo 'EDT*.EXE diff=morvel' >.gitattributes\n"
	                   "git config diff.morvel.textconv \"'" MORVEL_BINARY "' --source --salvage\"\n"
	                   "git add .gitattributes EDT80.EXE SETUP.EXE\n"
	                   "git commit -qm first\n"),
	          "");
	db.messages[1] = text("Farewell.");
	write_file(s.path("EDT80.EXE"), edt_file(lay_out(db, edt80), edt80));
	write_file(s.path("SETUP.EXE"), Bytes{'M', 'Z', 0, 1, 3});
	std::string diff = shell(s, "git commit -qam second\ngit diff HEAD~1 HEAD\n");
	EXPECT_NE(diff.find("\n-message 1 Bye.\n+message 1 Farewell.\n"), std::string::npos) << diff;
	EXPECT_NE(diff.find("Binary files a/SETUP.EXE and b/SETUP.EXE differ"), std::string::npos) << diff;
	EXPECT_EQ(diff.find("Binary files a/EDT80.EXE"), std::string::npos) << diff;

	write_file(s.path("EDT80.EXE"), edt_file(damages()[0].image, edt80));
	std::string damaged = shell(s, "git diff\ngit commit -qam third\ngit log -p >/dev/null\n");
	EXPECT_NE(damaged.find("+# The vocabulary could not be read from here on"), std::string::npos) << damaged;
	EXPECT_EQ(damaged.find("(the script failed)"), std::string::npos) << damaged;

	// Attributes that name every executable still let git diff the others.
	std::string every = shell(s, "echo '*.EXE diff=morvel' >.gitattributes\ngit diff HEAD~2 HEAD -- SETUP.EXE\n");
	EXPECT_NE(every.find("-# SETUP.EXE is not an editor file: 5 bytes, SHA-256 "), std::string::npos) << every;
}

}
