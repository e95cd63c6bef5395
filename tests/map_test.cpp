// The map: every location a node, every exit an edge, the names cut from
// the descriptions and escaped for DOT, objects under their start, and a
// graph of what could be read from damaged tables. Graphviz's dot reads
// every graph these tests get, and must take it without a word.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../fuzz/seed.h"
#include "support.h"

namespace {

Result map_image(const Bytes &image)
{
	return run_view("--map", seed::map_bit, image);
}

Result map(const Database &db)
{
	return map_image(lay_out(db, edt80));
}

// What dot says about a graph, laid out in full; empty when it takes it.
std::string dot_complaints(const std::string &graph)
{
	Scratch s;
	std::ofstream(s.path("map.dot"), std::ios::binary) << graph;
	std::string command = "timeout 60 dot -Tsvg -o /dev/null " + s.path("map.dot") + " 2>" + s.path("err");
	int status = std::system(command.c_str());
	std::string err = read_file(s.path("err"));
	return status == 0 ? err : "dot ended with " + std::to_string(status) + ": " + err;
}

// The node and edge statements, without the opening line, the default
// attributes and the closing brace.
std::string statements(const std::string &graph)
{
	std::istringstream in(graph);
	std::string line, kept;
	while (std::getline(in, line))
		if (!line.starts_with("digraph ") && !line.starts_with("\tgraph [") &&
		    !line.starts_with("\tnode [") && !line.starts_with("\tedge [") && line != "}")
			kept += line + "\n";
	return kept;
}

const std::string missing_style = ", style=\"rounded,dashed\", color=gray50, fontcolor=gray40];\n";

// Words 1 NORT (and its synonym N), 2 SOUT, 5 UP with two trailing
// blanks, 8 stored with a zero first character; 7 has no entry.
Database rooms(std::vector<Location> locations)
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"N   ", 1}, {"SOUT", 2}, {"UP  ", 5},
	                 {std::string("\0ABC", 4), 8}, {"*END", 255}};
	db.locations = std::move(locations);
	return db;
}

struct Drawn {
	const char *name;
	Database db;
	std::string statements;
};

TEST(Map, DrawsLocationsAndExits)
{
	Database escaping = rooms({{text("Say \"hi\" \\ {ok}\x07!"), {{3, 0}}}});
	escaping.vocabulary.insert(escaping.vocabulary.begin(), {"\"\\\xe9}", 3});
	// AT 0 then GOTO 1; a GOTO into nothing; an AT of no location; the first
	// AT and the first GOTO of an entry; no AT, no GOTO, or neither.
	Database moves = rooms({{text("Hut"), {}}, {text("Yard"), {}}});
	moves.actions = {{1, 255, {11, 3, 0, 0}, {18, 2, 17, 1, 4}}, {7, 2, {0, 1}, {17, 9}},
	                 {2, 8, {0, 1, 0, 0}, {17, 0, 17, 1}}, {1, 1, {}, {17, 1}}, {1, 2, {0, 0}, {20, 1}},
	                 {5, 5, {}, {}}};
	moves.statuses = {{255, 255, {0, 200}, {17, 0}}};
	Database objects = rooms({{text("Hut"), {}}, {text("Yard"), {}}});
	objects.objects = {{text("A <big> & \"bold\" key"), 1}, {text("Lamp"), 254}, {text("Coin"), 252},
	                   {text("Rope"), 1}, {text("Hat"), 253}, {text("Ghost"), 9}, {text("Mat"), 0}};
	const Drawn cases[] = {
		{"no locations", rooms({}), ""},
		{"exits to missing locations",
		 rooms({{text("Hut"), {{1, 1}, {2, 9}, {1, 255}}}, {text("Yard"), {}}}),
		 "\tL0 [label=\"0 Hut\"];\n"
		 "\tL1 [label=\"1 Yard\"];\n"
		 "\tL9 [label=\"9 missing\"" + missing_style +
		 "\tL255 [label=\"255 missing\"" + missing_style +
		 "\tL0 -> L1 [label=\"NORT\"];\n"
		 "\tL0 -> L9 [label=\"SOUT\"];\n"
		 "\tL0 -> L255 [label=\"NORT\"];\n"},
		{"locations without exits or unreached, a loop",
		 rooms({{text("Hut"), {}}, {text("Yard"), {{5, 0}, {5, 1}}}, {text("Pit"), {}}}),
		 "\tL0 [label=\"0 Hut\"];\n"
		 "\tL1 [label=\"1 Yard\"];\n"
		 "\tL2 [label=\"2 Pit\"];\n"
		 "\tL1 -> L0 [label=\"UP\"];\n"
		 "\tL1 -> L1 [label=\"UP\"];\n"},
		{"word numbers without a word", rooms({{text("Hut"), {{7, 0}, {8, 0}}}}),
		 "\tL0 [label=\"0 Hut\"];\n"
		 "\tL0 -> L0 [label=\"#7\"];\n"
		 "\tL0 -> L0 [label=\"#8\"];\n"},
		{"quotes, backslashes, braces, control and high characters", escaping,
		 "\tL0 [label=\"0 Say \\\"hi\\\" \\\\ {ok}?!\"];\n"
		 "\tL0 -> L0 [label=\"\\\"\\\\\xc3\xa9}\"];\n"},
		{"inverse stretch, or first words",
		 rooms({{inverse("Old Mill") + text(" Wheels turn here."), {}},
		        {chars("A ") + inverse("Mill") + text(" by a stream."), {}},
		        {text("You are standing in a very long corridor."), {}},
		        {text("Supercalifragilisticexpialidocious"), {}},
		        {text("  Dark\r\ncellar,\tdamp "), {}},
		        {text(""), {}}}),
		 "\tL0 [label=\"0 Old Mill\"];\n"
		 "\tL1 [label=\"1 A Mill by a stream.\"];\n"
		 "\tL2 [label=\"2 You are standing in a\"];\n"
		 "\tL3 [label=\"3 Supercalifragilisticexpi\"];\n"
		 "\tL4 [label=\"4 Dark cellar, damp\"];\n"
		 "\tL5 [label=\"5\"];\n"},
		{"moves that actions make", moves,
		 "\tL0 [label=\"0 Hut\"];\n"
		 "\tL1 [label=\"1 Yard\"];\n"
		 "\tL9 [label=\"9 missing\"" + missing_style +
		 "\tL200 [label=\"200 missing\"" + missing_style +
		 "\tL0 -> L1 [label=\"NORT *END\", style=dotted];\n"
		 "\tL1 -> L9 [label=\"#7 SOUT\", style=dotted];\n"
		 "\tL1 -> L0 [label=\"SOUT #8\", style=dotted];\n"
		 "\tL200 -> L0 [label=\"*END *END\", style=dotted];\n"},
		{"objects under the location they start at", objects,
		 "\tL0 [label=<0 Hut<BR/><FONT POINT-SIZE=\"8\">Mat</FONT>>];\n"
		 "\tL1 [label=<1 Yard<BR/><FONT POINT-SIZE=\"8\">"
		 "A &lt;big&gt; &amp; &quot;bold&quot; key<BR/>Rope</FONT>>];\n"},
	};
	for (const Drawn &c : cases) {
		SCOPED_TRACE(c.name);
		Result r = map(c.db);
		EXPECT_EQ((Result{statements(r.out), r.err, r.status}), (Result{c.statements, "", 0}));
		EXPECT_EQ(dot_complaints(r.out), "");
	}
}

// Entries that share their lists make the same move, each with its words.
TEST(Map, EntriesSharingTheirListsEachDrawTheirMove)
{
	Bytes image = lay_out(rooms({{text("Hut"), {}}, {text("Yard"), {}}}), edt80);
	std::size_t list = append(image, {0, 1, 255, 17, 0, 255});
	std::size_t table = append(image, {1, 2, 0, 0, 2, 5, 0, 0, 0});
	for (std::size_t e = 0; e < 2; e++)
		put_word(image, table + 4 * e + 2, address(edt80, list));
	put_word(image, header::action_table, address(edt80, table));
	Result r = map_image(image);
	EXPECT_EQ((Result{statements(r.out), r.err, r.status}),
	          (Result{"\tL0 [label=\"0 Hut\"];\n\tL1 [label=\"1 Yard\"];\n"
	                  "\tL1 -> L0 [label=\"NORT SOUT\", style=dotted];\n"
	                  "\tL1 -> L0 [label=\"SOUT UP\", style=dotted];\n", "", 0}));
}

// A damaged table gives one line on standard error and status 1, and the
// graph holds what could be read before the fault.
struct Damaged {
	const char *name;
	void (*damage)(Bytes &image);
	std::string statements, table;
	std::int64_t at;             // image offset of the failed read; -1: the image's end
};

std::size_t image_offset(const Bytes &image, std::size_t header_pos)
{
	return get_word(image, header_pos) - edt80.data_address;
}

constexpr std::uint16_t beyond = 0xffff;
constexpr std::int64_t beyond_at = beyond - edt80.data_address;

TEST(Map, SalvagesDamagedTables)
{
	Database db = rooms({{text("Hut"), {{2, 1}}}, {text("Yard"), {}}});
	db.objects = {{text("Lamp"), 0}, {text("Coin"), 254}};
	db.actions = {{7, 1, {0, 3}, {16, 3}}};
	const std::string both_nodes = "\tL0 [label=<0 Hut<BR/><FONT POINT-SIZE=\"8\">Lamp</FONT>>];\n"
	                               "\tL1 [label=\"1 Yard\"];\n";
	const std::string south = "\tL0 -> L1 [label=\"SOUT\"];\n";
	const Damaged cases[] = {
		{"movement list running past the image",
		 [](Bytes &image) {
			 std::size_t at = append(image, {1, 1, 2});
			 put_word(image, image_offset(image, header::movement), address(edt80, at));
		 },
		 both_nodes + "\tL0 -> L1 [label=\"NORT\"];\n", "movement", -1},
		{"movement pointer outside the image",
		 [](Bytes &image) { put_word(image, header::movement, beyond); },
		 both_nodes, "movement", beyond_at},
		{"second location description outside the image",
		 [](Bytes &image) { put_word(image, image_offset(image, header::location_texts) + 2, beyond); },
		 "\tL0 [label=<0 Hut<BR/><FONT POINT-SIZE=\"8\">Lamp</FONT>>];\n"
		 "\tL1 [label=\"1\"];\n" + south, "locations", beyond_at},
		{"vocabulary running past the image",
		 [](Bytes &image) { put_word(image, header::vocabulary, address(edt80, image.size() - 3)); },
		 both_nodes + "\tL0 -> L1 [label=\"#2\"];\n", "vocabulary", -1},
		{"description of an object at a location outside the image",
		 [](Bytes &image) { put_word(image, image_offset(image, header::object_texts), beyond); },
		 "\tL0 [label=<0 Hut<BR/><FONT POINT-SIZE=\"8\">object 0</FONT>>];\n"
		 "\tL1 [label=\"1 Yard\"];\n" + south, "objects", beyond_at},
		{"object start table outside the image",
		 [](Bytes &image) { put_word(image, header::object_starts, beyond); },
		 "\tL0 [label=\"0 Hut\"];\n\tL1 [label=\"1 Yard\"];\n" + south, "object_starts", beyond_at},
		{"second entry's lists outside the image, after a move",
		 [](Bytes &image) {
			 std::size_t list = append(image, {0, 0, 255, 17, 1, 255});
			 std::size_t table = append(image, {1, 255, 0, 0, 2, 255, 0, 0, 0});
			 put_word(image, table + 2, address(edt80, list));
			 put_word(image, table + 6, beyond);
			 put_word(image, header::action_table, address(edt80, table));
		 },
		 both_nodes + south + "\tL0 -> L1 [label=\"NORT *END\", style=dotted];\n", "action_table", beyond_at},
		{"tables the map does not read",
		 [](Bytes &image) {
			 put_word(image, header::message_texts, beyond);
			 put_word(image, header::system_texts, beyond);
			 put_word(image, image_offset(image, header::object_texts) + 2, beyond);
		 },
		 both_nodes + south, "", 0},
	};
	for (const Damaged &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes image = lay_out(db, edt80);
		c.damage(image);
		std::string err;
		if (!c.table.empty())
			err = "Out-of-range pointer offset in " + c.table + " at image offset " +
			      std::to_string(c.at < 0 ? static_cast<std::int64_t>(image.size()) : c.at) + "\n";
		Result r = map_image(image);
		EXPECT_EQ((Result{statements(r.out), r.err, r.status}), (Result{c.statements, err, err.empty() ? 0 : 1}));
		EXPECT_EQ(dot_complaints(r.out), "");
	}
}

// Failures before the database is loaded end the run as the listing's do.
TEST(Map, FailsBeforeLoadingAsTheListing)
{
	Scratch s;
	write_file(s.path("short.exe"), Bytes(100, 0));
	EXPECT_EQ(run_morvel(s, {"--map", "absent.exe"}), (Result{"", "Unable to load file\n", 1}));
	EXPECT_EQ(run_morvel(s, {"--map", "short.exe"}), (Result{"", "Cannot read block in file\n", 1}));
}

// The sample game's map, byte for byte. After changing the sample, draw it
// afresh with
//   build/morvel --map build/sample/EDT80.EXE > tests/golden/sample80.dot
// and read the differences, and the picture, before keeping it.
TEST(Map, SampleMatchesGolden)
{
	Scratch s;
	std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/EDT80.EXE", s.path("EDT80.EXE"));
	Result r = run_morvel(s, {"--map", "EDT80.EXE"});
	EXPECT_EQ(r, (Result{read_file(std::string(GOLDEN_DIR) + "/sample80.dot"), "", 0}));
	EXPECT_EQ(dot_complaints(r.out), "");
}

}
