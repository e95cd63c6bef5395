// The map: every location a node, every exit an edge, the names cut from
// the descriptions and escaped for DOT, objects under their start, and a
// graph of what could be read from damaged tables. Graphviz's dot reads
// every graph these tests get, and must take it without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "../bench/map_game.h"
#include "../fuzz/seed.h"
#include "../src/game/game_source.h"
#include "../src/map/label.h"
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
// attributes, the comment and the closing brace, and without where the grid puts them:
// positions, sizes, label places and ports. Cut by hand: g++ 12 gives
// false alarms in <regex> when it optimizes.
std::string without_placing(std::string line)
{
	for (const char *start : {", pos=\"", ", lp=\"", ", tail_lp=\"", ", head_lp=\"",
	                          ", width=", ", height=", ", tailport=", ", headport="}) {
		std::size_t at = line.find(start);
		if (at == std::string::npos)
			continue;
		std::size_t from = at + std::string(start).size();
		std::size_t end = start[std::string(start).size() - 1] == '"' ? line.find('"', from) + 1
		                                                              : line.find_first_of(",]", from);
		line.erase(at, end - at);
	}
	return line;
}

std::string statements(const std::string &graph)
{
	std::istringstream in(graph);
	std::string line, kept;
	while (std::getline(in, line))
		if (!line.starts_with("digraph ") && !line.starts_with("\tgraph [") && !line.starts_with("\tnode [") &&
		    !line.starts_with("\tedge [") && !line.starts_with("\t//") && line != "}")
			kept += without_placing(line) + "\n";
	return kept;
}

const std::string missing_style = ", style=\"rounded,dashed\", color=gray50, fontcolor=gray40];\n";

// Words 1 NORT (and its synonym N), 2 SOUT, 5 UP with two trailing
// blanks, 8 stored with a zero first character; 7 has no entry.
Database rooms(std::vector<Location> locations)
{
	Database db;
	db.vocabulary = {{"NORT", 1},  {"N   ", 1}, {"SOUT", 2}, {"UP  ", 5}, {std::string("\0ABC", 4), 8},
	                 {"*END", 255}};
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
	Database escaping = rooms({{text("Say \"hi\" \\ {ok}\x07!"), {{3, 0}}}, {text("A\\N \\G"), {}}});
	escaping.objects = {{text("Lamp\\L]"), 1}};
	escaping.vocabulary.insert(escaping.vocabulary.begin(), {"\"\\\xe9}", 3});
	// AT 0 then GOTO 1; a GOTO into nothing; an AT of no location; the first
	// AT and the first GOTO of an entry; no AT, no GOTO, or neither.
	Database moves = rooms({{text("Hut"), {}}, {text("Yard"), {}}});
	moves.actions = {{1, 255, {11, 3, 0, 0}, {18, 2, 17, 1, 4}},
	                 {7, 2, {0, 1}, {17, 9}},
	                 {2, 8, {0, 1, 0, 0}, {17, 0, 17, 1}},
	                 {1, 1, {}, {17, 1}},
	                 {1, 2, {0, 0}, {20, 1}},
	                 {5, 5, {}, {}}};
	moves.statuses = {{255, 255, {0, 200}, {17, 0}}};
	Database objects = rooms({{text("Hut"), {}}, {text("Yard"), {}}});
	objects.objects = {{text("A <big> & \"bold\" key"), 1},
	                   {text("Lamp"), 254},
	                   {text("Coin"), 252},
	                   {text("Rope"), 1},
	                   {text("Hat"), 253},
	                   {text("Ghost"), 9},
	                   {text("Mat"), 0}};
	const Drawn cases[] = {
		{"no locations", rooms({}), ""},
		{"exits to missing locations", rooms({{text("Hut"), {{1, 1}, {2, 9}, {1, 255}}}, {text("Yard"), {}}}),
	         "\tL0 [label=\"0 Hut\", penwidth=2];\n"
	         "\tL1 [label=\"1 Yard\"];\n"
	         "\tL9 [label=\"9 missing\"" +
	                 missing_style + "\tL255 [label=\"255 missing\"" + missing_style +
	                 "\tL0 -> L1 [label=\"NORT\"];\n"
	                 "\tL0 -> L9 [label=\"SOUT\"];\n"
	                 "\tL0 -> L255 [label=\"NORT\"];\n"},
		{"locations without exits or unreached, a loop",
	         rooms({{text("Hut"), {}}, {text("Yard"), {{5, 0}, {5, 1}}}, {text("Pit"), {}}}),
	         "\tL0 [label=\"0 Hut\", penwidth=2];\n"
	         "\tL1 [label=\"1 Yard\"];\n"
	         "\tL2 [label=\"2 Pit\"];\n"
	         "\tC1 [label=<<I>UP to 0 Hut</I>>, shape=plaintext, fontcolor=gray25];\n"
	         "\tS1_0 [label=\"UP: 0 Hut\", fontsize=8, color=gray50];\n"
	         "\tA1_0 [label=\"UP from 1 Yard\", fontsize=8, color=gray50];\n"
	         "\tL1 -> S1_0 [label=\"UP\"];\n"
	         "\tL1 -> L1 [label=\"UP\"];\n"
	         "\tA1_0 -> L0 [color=gray50];\n"},
		{"word numbers without a word", rooms({{text("Hut"), {{7, 0}, {8, 0}}}}),
	         "\tL0 [label=\"0 Hut\", penwidth=2];\n"
	         "\tL0 -> L0 [label=\"#7\\n#8\"];\n"},
		{"quotes, backslashes, braces, control and high characters", escaping,
	         "\tL0 [label=\"0 Say \\\"hi\\\" \\\\ {ok}^G!\", penwidth=2];\n"
	         "\tL1 [label=<1 A\\\\N \\\\G<BR/><FONT POINT-SIZE=\"8\">Lamp\\\\L&#93;</FONT>>];\n"
	         "\tL0 -> L0 [label=\"\\\"\\\\\xc3\xa9}\"];\n"},
		{"inverse stretch, or first words",
	         rooms({{inverse("Old Mill") + text(" Wheels turn here."), {}},
	                {chars("A ") + inverse("Mill") + text(" by a stream."), {}},
	                {text("You are standing in a very long corridor."), {}},
	                {text("Supercalifragilisticexpialidocious"), {}},
	                {text("  Dark\r\ncellar,\tdamp "), {}},
	                {text(""), {}}}),
	         "\tL0 [label=\"0 Old Mill\", penwidth=2];\n"
	         "\tL1 [label=\"1 A Mill by a stream.\"];\n"
	         "\tL2 [label=\"2 You are standing in a\"];\n"
	         "\tL3 [label=\"3 Supercalifragilisticexpi\"];\n"
	         "\tL4 [label=\"4 Dark cellar, damp\"];\n"
	         "\tL5 [label=\"5\"];\n"},
		{"moves that actions make", moves,
	         "\tL0 [label=\"0 Hut\", penwidth=2];\n"
	         "\tL1 [label=\"1 Yard\"];\n"
	         "\tL9 [label=\"9 missing\"" +
	                 missing_style + "\tL200 [label=\"200 missing\"" + missing_style +
	                 "\tL0 -> L1 [label=\"NORT *END\", style=dotted];\n"
	                 "\tL1 -> L9 [label=\"#7 SOUT\", style=dotted];\n"
	                 "\tL1 -> L0 [label=\"SOUT #8\", style=dotted];\n"
	                 "\tL200 -> L0 [label=\"*END *END\", style=dotted];\n"},
		{"a bracket alone, which dot's label reader mistakes",
	         [] {
			 Database db = rooms({{text("]"), {}}});
			 db.objects = {{text("]"), 0}, {text("[x]"), 0}};
			 return db;
		 }(),
	         "\tL0 [label=<0 &#93;<BR/><FONT POINT-SIZE=\"8\">&#93;<BR/>[x&#93;</FONT>>, penwidth=2];\n"},
		{"objects under the location they start at", objects,
	         "\tL0 [label=<0 Hut<BR/><FONT POINT-SIZE=\"8\">Mat</FONT>>, penwidth=2];\n"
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

// Entries that share their lists make the same move, each with its words,
// one line of the edge's label each.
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
	          (Result{"\tL0 [label=\"0 Hut\", penwidth=2];\n\tL1 [label=\"1 Yard\"];\n"
	                  "\tL1 -> L0 [label=\"NORT SOUT\\nSOUT UP\", style=dotted];\n",
	                  "", 0}));
}

// A damaged table gives one line on standard error and status 1, and the
// graph holds what could be read before the fault.
struct Damaged {
	const char *name;
	void (*damage)(Bytes &image);
	std::string statements, table;
	std::int64_t at; // image offset of the failed read; -1: the image's end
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
	const std::string both_nodes = "\tL0 [label=<0 Hut<BR/><FONT POINT-SIZE=\"8\">Lamp</FONT>>, penwidth=2];\n"
				       "\tL1 [label=\"1 Yard\"];\n";
	const std::string south = "\tL0 -> L1 [label=\"SOUT\"];\n";
	const Damaged cases[] = {
		{"movement list running past the image",
	         [](Bytes &image) {
			 std::size_t at = append(image, {1, 1, 2});
			 put_word(image, image_offset(image, header::movement), address(edt80, at));
		 },
	         both_nodes + "\tL0 -> L1 [label=\"NORT\"];\n", "movement", -1},
		{"movement pointer outside the image", [](Bytes &image) { put_word(image, header::movement, beyond); },
	         both_nodes, "movement", beyond_at},
		{"second location description outside the image",
	         [](Bytes &image) { put_word(image, image_offset(image, header::location_texts) + 2, beyond); },
	         "\tL0 [label=<0 Hut<BR/><FONT POINT-SIZE=\"8\">Lamp</FONT>>, penwidth=2];\n"
	         "\tL1 [label=\"1\"];\n" +
	                 south,
	         "locations", beyond_at},
		{"vocabulary running past the image",
	         [](Bytes &image) { put_word(image, header::vocabulary, address(edt80, image.size() - 3)); },
	         both_nodes + "\tC1 [label=<<I>#2 from 0 Hut</I>>, shape=plaintext, fontcolor=gray25];\n"
	                      "\tS0_1 [label=\"#2: 1 Yard\", fontsize=8, color=gray50];\n"
	                      "\tA0_1 [label=\"#2 from 0 Hut\", fontsize=8, color=gray50];\n"
	                      "\tL0 -> S0_1 [label=\"#2\"];\n\tA0_1 -> L1 [color=gray50];\n",
	         "vocabulary", -1},
		{"description of an object at a location outside the image",
	         [](Bytes &image) { put_word(image, image_offset(image, header::object_texts), beyond); },
	         "\tL0 [label=<0 Hut<BR/><FONT POINT-SIZE=\"8\">object 0</FONT>>, penwidth=2];\n"
	         "\tL1 [label=\"1 Yard\"];\n" +
	                 south,
	         "objects", beyond_at},
		{"object start table outside the image",
	         [](Bytes &image) { put_word(image, header::object_starts, beyond); },
	         "\tL0 [label=\"0 Hut\", penwidth=2];\n\tL1 [label=\"1 Yard\"];\n" + south, "object_starts", beyond_at},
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
		EXPECT_EQ((Result{statements(r.out), r.err, r.status}),
		          (Result{c.statements, err, err.empty() ? 0 : 1}));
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

// What dot makes of a map, read back from its JSON, in points: every box
// by its node's name, and every edge with the point where its line leaves
// the tail and the tip of its arrow.
struct Box {
	double x, y, width, height;
};

struct Line {
	std::string tail, head, label, tailport, headport;
	double from_x, from_y, tip_x, tip_y;
};

struct Drawing {
	std::map<std::string, Box> boxes;
	std::vector<Line> lines;
};

std::pair<double, double> point(const std::string &text)
{
	std::size_t comma = text.find(',');
	return {std::stod(text.substr(0, comma)), std::stod(text.substr(comma + 1))};
}

double inches(const nlohmann::json &value)
{
	return std::stod(value.get<std::string>()) * 72;
}

Drawing drawing(const std::string &graph)
{
	Scratch s;
	std::ofstream(s.path("map.dot"), std::ios::binary) << graph;
	std::string command = "timeout 60 dot -Tjson -o " + s.path("map.json") + " " + s.path("map.dot");
	EXPECT_EQ(std::system(command.c_str()), 0);
	nlohmann::json doc = nlohmann::json::parse(read_file(s.path("map.json")));
	Drawing d;
	std::vector<std::string> names;
	for (const nlohmann::json &o : doc["objects"]) {
		auto [x, y] = point(o["pos"]);
		d.boxes[o["name"]] = {x, y, inches(o["width"]), inches(o["height"])};
		names.push_back(o["name"]);
	}
	for (const nlohmann::json &e : doc.value("edges", nlohmann::json::array())) {
		// "e,X,Y" for the arrow's tip, after "s,X,Y" for the tail's on a
		// two-way line, then the line's points from the tail.
		std::istringstream pos(e["pos"].get<std::string>());
		std::string word, start, tip, from;
		while (pos >> word && (word.starts_with("s,") || word.starts_with("e,")))
			(word[0] == 's' ? start : tip) = word.substr(2);
		from = start.empty() ? word : start;
		auto [tip_x, tip_y] = point(tip);
		auto [from_x, from_y] = point(from);
		std::string tail = names.at(e["tail"]), head = names.at(e["head"]);
		std::string tailport = e.value("tailport", ""), headport = e.value("headport", "");
		if (!e.contains("headlabel")) {
			d.lines.push_back({tail, head, e["label"], tailport, headport, from_x, from_y, tip_x, tip_y});
			continue;
		}
		// A two-way line stands for the exits both ways.
		d.lines.push_back({tail, head, e["taillabel"], tailport, headport, from_x, from_y, tip_x, tip_y});
		d.lines.push_back({head, tail, e["headlabel"], headport, tailport, tip_x, tip_y, from_x, from_y});
	}
	return d;
}

void expect_apart(const Drawing &d)
{
	for (auto a = d.boxes.begin(); a != d.boxes.end(); ++a)
		for (auto b = std::next(a); b != d.boxes.end(); ++b) {
			const Box &p = a->second, &q = b->second;
			EXPECT_TRUE(std::abs(p.x - q.x) >= (p.width + q.width) / 2 ||
			            std::abs(p.y - q.y) >= (p.height + q.height) / 2)
				<< a->first << " overlaps " << b->first;
		}
}

struct Way {
	const char *name;
	int dx, dy;
};

// The compass words of these tests' games, and Graphviz's compass points.
constexpr Way compass_words[] = {
	{"NORT", 0, 1}, {"N", 0, 1},    {"NE", 1, 1},    {"EAST", 1, 0}, {"E", 1, 0},   {"SOUT", 0, -1},
	{"S", 0, -1},   {"SW", -1, -1}, {"WEST", -1, 0}, {"W", -1, 0},   {"SE", 1, -1}, {"NW", -1, 1},
};
constexpr Way sides[] = {
	{"n", 0, 1},  {"ne", 1, 1},   {"e", 1, 0},  {"se", 1, -1},
	{"s", 0, -1}, {"sw", -1, -1}, {"w", -1, 0}, {"nw", -1, 1},
};

const Way *find_way(const Way *first, const Way *last, const std::string &name)
{
	for (const Way *w = first; w != last; w++)
		if (name == w->name)
			return w;
	return nullptr;
}

int sign(double v)
{
	return v > 0.5 ? 1 : v < -0.5 ? -1 : 0;
}

// The point of a box on one of its sides, or on its outline next to a
// corner: a line and the one the other way stand apart.
void expect_on_side(const Box &b, const std::string &side, double x, double y)
{
	const Way *w = find_way(std::begin(sides), std::end(sides), side);
	ASSERT_NE(w, nullptr) << side;
	double left = b.x - b.width / 2, right = b.x + b.width / 2, bottom = b.y - b.height / 2,
	       top = b.y + b.height / 2;
	bool on_outline = ((std::abs(y - bottom) <= 1 || std::abs(y - top) <= 1) && x >= left - 1 && x <= right + 1) ||
	                  ((std::abs(x - left) <= 1 || std::abs(x - right) <= 1) && y >= bottom - 1 && y <= top + 1);
	EXPECT_TRUE(on_outline) << side << " at " << x << "," << y;
	if (w->dx != 0 && w->dy != 0) {
		EXPECT_LE(std::abs(x - (b.x + w->dx * b.width / 2)) + std::abs(y - (b.y + w->dy * b.height / 2)), 13)
			<< side;
	} else if (w->dy != 0) {
		EXPECT_NEAR(y, b.y + w->dy * b.height / 2, 1) << side;
	} else {
		EXPECT_NEAR(x, b.x + w->dx * b.width / 2, 1) << side;
	}
}

// Every exit by a compass word points its way from box to box, and every
// line with ports leaves and enters its boxes at the sides named.
void expect_compass(const Drawing &d, bool every_exit_its_way)
{
	for (const Line &l : d.lines) {
		SCOPED_TRACE(l.tail + " -> " + l.head + " " + l.label);
		const Box &tail = d.boxes.at(l.tail), &head = d.boxes.at(l.head);
		const Way *w = find_way(std::begin(compass_words), std::end(compass_words), l.label);
		if (w != nullptr && every_exit_its_way) {
			EXPECT_EQ(std::make_pair(sign(head.x - tail.x), sign(head.y - tail.y)),
			          std::make_pair(w->dx, w->dy));
		}
		ASSERT_EQ(l.tailport.empty(), l.headport.empty());
		if (!l.tailport.empty()) {
			const Way *out = find_way(std::begin(sides), std::end(sides), l.tailport);
			const Way *in = find_way(std::begin(sides), std::end(sides), l.headport);
			ASSERT_TRUE(out != nullptr && in != nullptr);
			EXPECT_EQ(std::make_pair(sign(head.x - tail.x), sign(head.y - tail.y)),
			          std::make_pair(out->dx, out->dy));
			EXPECT_EQ(std::make_pair(in->dx, in->dy), std::make_pair(-out->dx, -out->dy));
			expect_on_side(tail, l.tailport, l.from_x, l.from_y);
			expect_on_side(head, l.headport, l.tip_x, l.tip_y);
		}
	}
}

const Box &box(const Drawing &d, int n)
{
	return d.boxes.at("L" + std::to_string(n));
}

// The 48 squares of the field that the README shows, each square's row and
// column as its number says, every exit between neighbours through the
// sides that face each other.
TEST(Map, GridGameComesOutAsItsGrid)
{
	Result r = map(read_game(GRID_GAME));
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(dot_complaints(r.out), "");
	Drawing d = drawing(r.out);
	ASSERT_EQ(d.boxes.size(), 48u);
	ASSERT_EQ(d.lines.size(), 164u);
	// Each pair of exits that agree both ways is one line, arrows at both ends.
	EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4 + 48 + 82 + 1);
	std::size_t two_way = 0;
	for (std::size_t at = 0; (at = r.out.find(" [dir=both, taillabel=", at + 1)) != std::string::npos;)
		two_way++;
	EXPECT_EQ(two_way, 82u);
	expect_apart(d);
	expect_compass(d, true);
	for (int n = 0; n < 48; n++) {
		SCOPED_TRACE(n);
		EXPECT_EQ(box(d, n).x, box(d, n % 8).x);
		EXPECT_EQ(box(d, n).y, box(d, n / 8 * 8).y);
	}
	for (const Line &l : d.lines)
		EXPECT_FALSE(l.tailport.empty()) << l.tail << " -> " << l.head;
}

// Words 1 NORT (and N), 2 SOUT, 3 EAST, 4 WEST, 5 NE, 6 SW, 7 ENTE.
Database compass(std::vector<Location> locations)
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"N   ", 1}, {"SOUT", 2}, {"EAST", 3},  {"WEST", 4},
	                 {"NE  ", 5}, {"SW  ", 6}, {"ENTE", 7}, {"*END", 255}};
	db.locations = std::move(locations);
	return db;
}

// A 3x3 grid of two-way exits, location 0 in the north-west corner, and
// the exits that only go one way.
Database grid_3x3(const std::vector<std::pair<int, Exit>> &added)
{
	std::vector<Location> locations(9, {text("Square"), {}});
	for (int n = 0; n < 9; n++) {
		std::vector<Exit> &exits = locations[static_cast<std::size_t>(n)].exits;
		auto to = [](int m) { return static_cast<std::uint8_t>(m); };
		if (n % 3 != 2)
			exits.push_back({3, to(n + 1)});
		if (n % 3 != 0)
			exits.push_back({4, to(n - 1)});
		if (n < 6)
			exits.push_back({2, to(n + 3)});
		if (n >= 3)
			exits.push_back({1, to(n - 3)});
	}
	for (const auto &[from, exit] : added)
		locations[static_cast<std::size_t>(from)].exits.push_back(exit);
	return compass(locations);
}

// Only a compass exit that one the opposite way answers places a box: a
// one-way exit, or one that contradicts the grid, moves none, and leans
// what it alone reaches its way. A missing destination has its cell like
// a location.
TEST(Map, OneWayAndContradictingExitsMoveNoBox)
{
	const std::vector<std::pair<int, Exit>> cases[] = {
		{{0, {1, 8}}},
		{{0, {1, 8}}, {8, {1, 0}}, {4, {3, 9}}, {4, {6, 0}}},
	};
	for (const std::vector<std::pair<int, Exit>> &added : cases) {
		SCOPED_TRACE(added.size());
		Result r = map(grid_3x3(added));
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(dot_complaints(r.out), "");
		Drawing d = drawing(r.out);
		expect_apart(d);
		for (int n = 0; n < 9; n++) {
			SCOPED_TRACE(n);
			EXPECT_EQ(box(d, n).x, box(d, n % 3).x);
			EXPECT_EQ(box(d, n).y, box(d, n / 3 * 3).y);
		}
		EXPECT_LT(box(d, 0).x, box(d, 1).x);
		EXPECT_GT(box(d, 0).y, box(d, 3).y);
		if (added.size() > 1) {
			EXPECT_TRUE(box(d, 9).x > box(d, 8).x || box(d, 9).x > box(d, 5).x) << "9 leans east";
		}
	}
}

// Parts that no exit joins, a lone location among them, each laid out on
// its own and set side by side from the left, their tops in one row. A
// location that only a move reaches (AT 4, GOTO 7) stands by the move's
// start; one that a word of no direction reaches (ENTE) is a level of its
// own, under its caption.
TEST(Map, SeparatePartsStandSideBySide)
{
	Database db = compass({{text("West end"), {{3, 1}}},
	                       {text("East end"), {{4, 0}}},
	                       {text("Foot"), {{1, 3}}},
	                       {text("Head"), {{2, 2}}},
	                       {text("Alone"), {}},
	                       {text("Door"), {{7, 6}}},
	                       {text("Inside"), {}},
	                       {text("Cave"), {}}});
	db.actions = {{7, 255, {0, 4}, {17, 7}}};
	Result r = map(db);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(dot_complaints(r.out), "");
	Drawing d = drawing(r.out);
	expect_apart(d);
	expect_compass(d, true);
	for (int top : {1, 3, 4, 5, 7})
		EXPECT_EQ(box(d, top).y, box(d, 0).y) << top;
	EXPECT_EQ(d.boxes.at("C6").y, box(d, 0).y);
	EXPECT_EQ(d.boxes.at("C6").x, box(d, 6).x);
	EXPECT_LT(box(d, 6).y, box(d, 5).y);
	EXPECT_LT(box(d, 2).y, box(d, 3).y);
	EXPECT_EQ(box(d, 2).x, box(d, 3).x);
	EXPECT_LT(box(d, 1).x, box(d, 2).x);
	EXPECT_LT(box(d, 2).x, box(d, 4).x);
	EXPECT_LT(box(d, 4).x, box(d, 7).x);
	EXPECT_LT(box(d, 7).x, box(d, 5).x);
	EXPECT_LT(box(d, 5).x, box(d, 6).x);
}

// Many lone locations stand in rows, a few times wider than high.
TEST(Map, ManyPartsStandInRows)
{
	std::vector<Location> locations(40, {text("Cell"), {}});
	locations[0].exits = {{1, 1}};
	Result r = map(compass(locations));
	ASSERT_EQ(r.status, 0) << r.err;
	Drawing d = drawing(r.out);
	expect_apart(d);
	expect_compass(d, true);
	std::set<double> rows, columns;
	for (const auto &[name, b] : d.boxes) {
		rows.insert(b.y);
		columns.insert(b.x);
	}
	EXPECT_GT(rows.size(), 2u);
	EXPECT_GT(columns.size(), rows.size());
}

// Names of the widest characters, wider than the grid reckons with: neato
// spreads the grid until the boxes stand apart.
TEST(Map, NamesWiderThanReckonedStillStandApart)
{
	Result r = map(compass({{text("WWWWWWWWWWWWWWWWWWWWWWWW"), {{3, 1}, {2, 2}}},
	                        {text("MMMMMMMMMMMMMMMMMMMMMMMM"), {{4, 0}}},
	                        {text("@@@@@@@@@@@@@@@@@@@@@@@@"), {}}}));
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(dot_complaints(r.out), "");
	Drawing d = drawing(r.out);
	expect_apart(d);
	expect_compass(d, true);
}

// Without an exit by a compass word the map is laid out all the same,
// every box and line placed, so that dot has nothing to route; so is a
// damaged game of two thousand exits by no compass word, which dot took
// minutes to lay out itself.
TEST(Map, WithoutCompassExitsEverythingIsPlaced)
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"UP  ", 5}, {"D   ", 6}, {"ENTE", 7}, {"NOR ", 8}, {"*END", 255}};
	db.locations = {{text("Hut"), {{5, 1}, {7, 2}, {8, 2}}}, {text("Loft"), {{6, 0}}}, {text("Shed"), {}}};
	Database crowd;
	crowd.vocabulary = {{"GO  ", 1}, {"*END", 255}};
	crowd.locations.resize(250, {text("Cell"), {}});
	for (int n = 0; n < 250; n++)
		for (int k = 1; k <= 8; k++)
			crowd.locations[static_cast<std::size_t>(n)].exits.push_back(
				{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>((n * 7 + k * 31) % 250)});
	for (const Database &game : {db, crowd}) {
		Result r = map(game);
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_NE(r.out.find("layout=nop2"), std::string::npos);
		std::istringstream in(r.out);
		std::string line;
		while (std::getline(in, line)) {
			if (line.starts_with("\tL") || line.starts_with("\tS")) {
				EXPECT_NE(line.find(", pos=\""), std::string::npos) << line;
			}
		}
		EXPECT_EQ(dot_complaints(r.out), "");
		expect_apart(drawing(r.out));
	}
}

// Every location south of location 0, and one more node missing: the
// layout finds every one of the 256 nodes a cell of its own.
TEST(Map, EveryNodeFindsACellInACrowd)
{
	std::vector<Location> locations(255, {text("Pit"), {{1, 0}}});
	locations[0].exits = {{2, 255}};
	Result r = map(compass(locations));
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(dot_complaints(r.out), "");
	Drawing d = drawing(r.out);
	EXPECT_EQ(std::count_if(d.boxes.begin(), d.boxes.end(), [](const auto &b) { return b.first.starts_with("L"); }),
	          256);
	expect_apart(d);
	expect_compass(d, false);
}

// A game in another language names its own directions, before or after
// the file, for the map and the page; the words given replace the
// built-in ones, so that NORT is no direction then.
TEST(Map, CompassNamesTheGamesOwnWords)
{
	Database db;
	db.vocabulary = {{"NORD", 1}, {"SUED", 2}, {"OST ", 3}, {"WEST", 4},
	                 {"HOCH", 5}, {"NORT", 6}, {"SOUT", 7}, {"*END", 255}};
	db.locations = {{text("Halle"), {{1, 1}, {3, 2}, {5, 3}, {6, 4}}},
	                {text("Nordzimmer"), {{2, 0}}},
	                {text("Ostzimmer"), {{4, 0}}},
	                {text("Dachboden"), {}},
	                {text("Keller"), {{7, 0}}}};
	const std::string german = "NORD=N,SUED=S,OST=E,WEST=W,NO=NE,NW=NW,SO=SE,SW=SW,HOCH=UP,RUNT=DOWN";
	Scratch s;
	write_file(s.path("EDT80.EXE"), edt_file(lay_out(db, edt80), edt80));
	for (const std::vector<std::string> &args :
	     {std::vector<std::string>{"--map", "EDT80.EXE", "--compass", german},
	      std::vector<std::string>{"--map", "--compass", german, "EDT80.EXE"},
	      std::vector<std::string>{"--compass", german, "--map", "EDT80.EXE"}}) {
		SCOPED_TRACE(args[1]);
		Result r = run_morvel(s, args);
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(dot_complaints(r.out), "");
		Drawing d = drawing(r.out);
		expect_apart(d);
		EXPECT_EQ(box(d, 1).x, box(d, 0).x);
		EXPECT_GT(box(d, 1).y, box(d, 0).y);
		EXPECT_GT(box(d, 2).x, box(d, 0).x);
		EXPECT_EQ(box(d, 2).y, box(d, 0).y);
		EXPECT_FALSE(box(d, 4).x == box(d, 0).x && box(d, 4).y > box(d, 0).y) << "NORT went north";
	}
	// The built-in words alone: the game has none of them but NORT, SOUT and WEST,
	// and the map says which of its words it does not know.
	Result built_in = run_morvel(s, {"--map", "EDT80.EXE"});
	EXPECT_NE(built_in.out.find("\n\t// Only 3 of 7 exits go by a compass word that morvel knows, so the map shows "
	                            "little of the game's geography; name the game's own words (NORD, OST, HOCH, "
	                            "SUED) with --compass WORD=DIR,...\n"),
	          std::string::npos)
		<< built_in.out;
	EXPECT_EQ(dot_complaints(built_in.out), "");
	EXPECT_EQ(run_morvel(s, {"--map", "EDT80.EXE", "--compass", german}).out.find("//"), std::string::npos);
	Result noted = run_morvel(s, {"--html", "EDT80.EXE"});
	EXPECT_NE(noted.out.find("</div>\n<p class=\"none\">Only 3 of 7 exits go by a compass word"),
	          std::string::npos);
	Drawing plain = drawing(built_in.out);
	EXPECT_EQ(box(plain, 4).x, box(plain, 0).x);
	EXPECT_GT(box(plain, 4).y, box(plain, 0).y);
	Result page = run_morvel(s, {"--html", "EDT80.EXE", "--compass", "NORD=S"});
	EXPECT_EQ(page.status, 0) << page.err;
	EXPECT_NE(page.out.find("<svg"), std::string::npos);
}

// --compass matches every word of a number: the sample's short words
// alone lay it out as the built-in table does.
TEST(Map, CompassMatchesEveryWordOfANumber)
{
	Scratch s;
	std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/EDT80.EXE", s.path("EDT80.EXE"));
	Result given = run_morvel(s, {"--map", "EDT80.EXE", "--compass", "N=N,S=S,E=E,W=W,U=UP,D=DOWN"});
	ASSERT_EQ(given.status, 0) << given.err;
	EXPECT_EQ(given.out, run_morvel(s, {"--map", "EDT80.EXE"}).out);
}

// A bad pair is a usage error that names it; so is a compass given twice,
// without its words, or with a view that draws no map.
TEST(Map, CompassUsageErrors)
{
	Scratch s;
	write_file(s.path("EDT80.EXE"), edt_file(lay_out(rooms({{text("Hut"), {}}}), edt80), edt80));
	const std::string usage = run_morvel(s, {"--json"}).err.substr(37);
	struct Case {
		std::vector<std::string> args;
		std::string message;
	};
	const Case cases[] = {
		{{"--map", "EDT80.EXE", "--compass", "NORD=N,SUED=X"},
	         "\"SUED=X\": DIR is one of N NE E SE S SW W NW UP DOWN"},
		{{"--map", "EDT80.EXE", "--compass", "NORD=n"},
	         "\"NORD=n\": DIR is one of N NE E SE S SW W NW UP DOWN"},
		{{"--html", "--compass", "NORD", "EDT80.EXE"}, "\"NORD\" is no WORD=DIR pair"},
		{{"--map", "EDT80.EXE", "--compass", "=N"}, "\"=N\" names no word"},
		{{"--map", "EDT80.EXE", "--compass", "NORTH=N"}, "\"NORTH=N\": a word has at most four characters"},
		{{"--map", "EDT80.EXE", "--compass", "NORD=N,NORD=S"}, "\"NORD=S\" gives NORD a second direction"},
		{{"--map", "EDT80.EXE", "--compass", "NORD=N,"}, "\"\" is no WORD=DIR pair"},
		{{"--map", "EDT80.EXE", "--compass", ""}, "\"\" is no WORD=DIR pair"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		EXPECT_EQ(run_morvel(s, c.args), (Result{"", "Option --compass: " + c.message + "\n" + usage, 1}));
	}
	const Case plain[] = {
		{{"--map", "EDT80.EXE", "--compass"}, "Option --compass takes one argument"},
		{{"--map", "EDT80.EXE", "--compass", "A=N", "--compass", "B=S"}, "Option --compass is given twice"},
		{{"--json", "EDT80.EXE", "--compass", "A=N"}, "Option --compass goes with --map or --html"},
		{{"--compass", "A=N", "--check", "EDT80.EXE"}, "Option --compass goes with --map or --html"},
		{{"--compass", "A=N", "EDT80.EXE"}, "Option --compass goes with --map or --html"},
		{{"--map", "--compass", "A=N"}, "Option --map takes exactly one FILE"},
	};
	for (const Case &c : plain) {
		SCOPED_TRACE(c.message);
		EXPECT_EQ(run_morvel(s, c.args), (Result{"", c.message + "\n" + usage, 1}));
	}
}

// What tests/map_check.py finds in dot's drawing of a map: the lines that
// cross a box not their own, the labels that overlap a box or a label,
// and the text of every node.
nlohmann::json judged(const std::string &graph)
{
	Scratch s;
	std::ofstream(s.path("map.dot"), std::ios::binary) << graph;
	std::string command = "timeout 60 dot -Tjson -o " + s.path("map.json") + " " + s.path("map.dot") +
	                      " && python3 '" MAP_CHECK "' " + s.path("map.json") + " >" + s.path("judged");
	if (std::system(command.c_str()) != 0)
		return {{"crossings", {"dot or map_check.py failed"}}};
	return nlohmann::json::parse(read_file(s.path("judged")));
}

std::string one_line(std::string text)
{
	std::replace(text.begin(), text.end(), '\n', ' ');
	return text;
}

// dot expands \N, \G and \L in labels of both kinds: the names stand as
// stored, and a control character as the page shows it, even the one
// whose caret form ends in the bracket that an HTML-like label escapes.
TEST(Map, NamesStandAsStored)
{
	Database db = compass({{inverse("A\\N B\\G C") + text(" x\x01y"), {{1, 1}}}, {text("Yard\x01"), {}}});
	db.objects = {{text("Lamp\\L\x1d"), 0}};
	nlohmann::json found = judged(map(db).out);
	EXPECT_EQ(found["names"]["L0"], "0 A\\N B\\G C\nLamp\\L^]");
	EXPECT_EQ(found["names"]["L1"], "1 Yard^A");
}

// The sample, the field of the README, and games laid out like a map of 53
// and of 255 locations, with long titles, diagonals, rooms up and down and
// moves across other rooms: no line crosses a box but its own two, no label
// overlaps a box or another label, and every title stands whole.
TEST(Map, NoLineOrLabelCrossesABox)
{
	Scratch s;
	std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/EDT80.EXE", s.path("EDT80.EXE"));
	struct Case {
		const char *name;
		Result run;
		int locations; // of the generated game, whose titles are known
	};
	const Case cases[] = {
		{"sample", run_morvel(s, {"--map", "EDT80.EXE"}), 0},
		{"grid", map(read_game(GRID_GAME)), 0},
		{"53 locations", map(map_game::game(53)), 53},
		{"255 locations", map(map_game::game(255, 16)), 255},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(c.run.status, 0) << c.run.err;
		EXPECT_NE(c.run.out.find("layout=nop2"), std::string::npos);
		nlohmann::json found = judged(c.run.out);
		EXPECT_EQ(found["crossings"], nlohmann::json::array());
		EXPECT_EQ(found["overlaps"], nlohmann::json::array());
		for (int n = 0; n < c.locations; n += 3) {
			std::string title =
				std::to_string(n) + " " + map_game::places[n % 10] + " " + std::to_string(n);
			EXPECT_EQ(one_line(found["names"].value("L" + std::to_string(n), std::string()))
			                  .substr(0, title.size()),
			          title);
		}
	}
}

// The exits of a database: its first word for each number, trimmed.
struct Passage {
	int from, to;
	std::string word;
};

std::vector<Passage> passages_of(const Database &db)
{
	std::map<int, std::string> words;
	for (const Word &w : db.vocabulary) {
		std::string t = w.text;
		while (!t.empty() && t.back() == ' ')
			t.pop_back();
		words.insert({w.number, t});
	}
	std::vector<Passage> all;
	for (std::size_t n = 0; n < db.locations.size(); n++)
		for (const Exit &x : db.locations[n].exits)
			all.push_back({static_cast<int>(n), x.to,
			               words.count(x.word) != 0 ? words[x.word] : "#" + std::to_string(x.word)});
	return all;
}

// Whether a label as dot -Tjson gives it, its lines apart by "\\n",
// holds the word on a line, or between blanks if between is one.
bool has_line(std::string label, const std::string &word, char between)
{
	for (std::size_t at; (at = label.find("\\n")) != std::string::npos;)
		label.replace(at, 2, "\n");
	std::istringstream in(label);
	std::string piece;
	while (std::getline(in, piece, between))
		if (piece == word)
			return true;
	return false;
}

// Games of every size, as the sample, the field of the README, a 3x3 grid
// with one contradicting exit and generated games with holes, diagonals,
// rooms up and down, one-way exits to far rooms and synonyms: the exits
// that agree both ways point their way, every line runs at most three
// cells, crossings are few, no two lines share a lane's track, every label
// stands nearer its own line than any other, and every exit is found in
// the DOT as a line one way, a two-way line or a stub.
TEST(Map, GeographyAtAnySize)
{
	struct Case {
		const char *name;
		Database db;
		double least_share; // of the pairs that agree both ways, pointing their way
	};
	const Case cases[] = {
		{"sample", read_game(SAMPLE_GAME), 1},
		{"grid", read_game(GRID_GAME), 1},
		{"3x3 and a contradicting exit", grid_3x3({{0, {1, 8}}}), 1},
		{"20 locations", map_game::game(20), 0.95},
		{"50 locations", map_game::game(50), 0.95},
		{"100 locations", map_game::game(100, 10), 0.95},
		{"255 locations", map_game::game(255, 16), 0.95},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Result r = map(c.db);
		ASSERT_EQ(r.status, 0) << r.err;
		nlohmann::json found = judged(r.out);
		EXPECT_EQ(found["crossings"], nlohmann::json::array());
		EXPECT_EQ(found["overlaps"], nlohmann::json::array());
		std::vector<Passage> exits = passages_of(c.db);
		EXPECT_LE(found["tangles"].size() * 10, std::max<std::size_t>(exits.size(), 10)) << found["tangles"];
		EXPECT_EQ(found["shared"], nlohmann::json::array());
		EXPECT_EQ(found["strays"], nlohmann::json::array());
		// Columns and rows of the grid, by the centres of the boxes.
		std::set<double> xs, ys;
		std::map<std::string, std::pair<double, double>> at;
		for (const nlohmann::json &l : found["lines"])
			for (const char *end : {"tail", "head"}) {
				const nlohmann::json &p = l[std::string(end) == "tail" ? "from" : "to"];
				at[l[end]] = {p[0], p[1]};
			}
		for (const auto &[name, p] : at)
			if (name.starts_with("L")) {
				xs.insert(p.first);
				ys.insert(p.second);
			}
		auto rank = [](const std::set<double> &s, double v) { return std::distance(s.begin(), s.find(v)); };
		for (const nlohmann::json &l : found["lines"]) {
			std::string tail = l["tail"], head = l["head"];
			if (l["dotted"] || !tail.starts_with("L") || !head.starts_with("L"))
				continue;
			auto reach = std::max(std::abs(rank(xs, at[tail].first) - rank(xs, at[head].first)),
			                      std::abs(rank(ys, at[tail].second) - rank(ys, at[head].second)));
			EXPECT_LE(reach, 3) << tail << " -> " << head;
		}
		// Every exit where the map promises it. In these games a word of no
		// compass point always leads to another level: one way, its stub is
		// met by an arrival at its destination that names where it comes
		// from, and no other line has one.
		std::set<std::string> arrivals, one_way;
		for (const nlohmann::json &l : found["lines"])
			if (l["tail"].get<std::string>().starts_with("A"))
				arrivals.insert(l["tail"].get<std::string>() + " -> " + l["head"].get<std::string>());
		int pairs = 0, their_way = 0;
		for (const Passage &p : exits) {
			std::string from = "L" + std::to_string(p.from), to = "L" + std::to_string(p.to);
			std::string stub = "S" + std::to_string(p.from) + "_" + std::to_string(p.to);
			bool seen = false;
			for (const nlohmann::json &l : found["lines"])
				seen = seen ||
				       (l["tail"] == from && l["head"] == to &&
				        (has_line(l["label"], p.word, '\n') ||
				         has_line(l["taillabel"], p.word, '\n'))) ||
				       (l["tail"] == to && l["head"] == from &&
				        has_line(l["headlabel"], p.word, '\n')) ||
				       (l["tail"] == from && l["head"] == stub && has_line(l["label"], p.word, ' '));
			EXPECT_TRUE(seen) << from << " " << p.word << " " << to;
			const Way *w = find_way(std::begin(compass_words), std::end(compass_words), p.word);
			bool back = std::any_of(exits.begin(), exits.end(),
			                        [&](const Passage &q) { return q.from == p.to && q.to == p.from; });
			bool stubbed = std::any_of(found["lines"].begin(), found["lines"].end(),
			                           [&](const nlohmann::json &l) { return l["head"] == stub; });
			if (w == nullptr && !back && stubbed) {
				std::string arrival = "A" + std::to_string(p.from) + "_" + std::to_string(p.to);
				one_way.insert(arrival + " -> " + to);
				std::string named = one_line(found["names"].value(arrival, std::string()));
				std::size_t at_from = named.find(" from " + std::to_string(p.from) + " ");
				EXPECT_TRUE(at_from != std::string::npos &&
				            has_line(named.substr(0, at_from), p.word, ' '))
					<< arrival << ": " << named;
			}
			if (w == nullptr || p.from == p.to)
				continue;
			bool answered = std::any_of(exits.begin(), exits.end(), [&](const Passage &q) {
				const Way *v = find_way(std::begin(compass_words), std::end(compass_words), q.word);
				return q.from == p.to && q.to == p.from && v != nullptr && v->dx == -w->dx &&
				       v->dy == -w->dy;
			});
			if (!answered)
				continue;
			pairs++;
			auto [ax, ay] = at[from];
			auto [bx, by] = at[to];
			their_way += sign(bx - ax) == w->dx && sign(by - ay) == w->dy;
		}
		EXPECT_GT(pairs, 0);
		EXPECT_GE(their_way, c.least_share * pairs) << their_way << " of " << pairs;
		EXPECT_EQ(arrivals, one_way);
	}
}

// Up and down, and words of no direction, lead to levels of their own:
// each laid out as a block beside the first, under a caption naming the
// way there, every exit between levels a stub; a way up or down between
// boxes that a compass exit joins rides on its line as one more word.
TEST(Map, UpAndDownLeadToLevelsOfTheirOwn)
{
	Database db = compass({{text("Hall"), {{1, 1}, {9, 2}}},
	                       {text("Porch"), {{2, 0}, {10, 0}}},
	                       {text("Attic"), {{3, 3}, {10, 0}}},
	                       {text("Loft"), {{4, 2}, {10, 4}}},
	                       {text("Cellar"), {}}});
	db.vocabulary.insert(db.vocabulary.begin(), {{"UP  ", 9}, {"DOWN", 10}});
	Result r = map(db);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(dot_complaints(r.out), "");
	EXPECT_EQ(statements(r.out), "\tL0 [label=\"0 Hall\", penwidth=2];\n"
	                             "\tL1 [label=\"1 Porch\"];\n"
	                             "\tL2 [label=\"2 Attic\"];\n"
	                             "\tL3 [label=\"3 Loft\"];\n"
	                             "\tL4 [label=\"4 Cellar\"];\n"
	                             "\tC2 [label=<<I>UP from 0 Hall</I>>, shape=plaintext, fontcolor=gray25];\n"
	                             "\tC4 [label=<<I>DOWN from 3 Loft</I>>, shape=plaintext, fontcolor=gray25];\n"
	                             "\tS0_2 [label=\"UP: 2 Attic\", fontsize=8, color=gray50];\n"
	                             "\tS2_0 [label=\"DOWN: 0 Hall\", fontsize=8, color=gray50];\n"
	                             "\tS3_4 [label=\"DOWN: 4 Cellar\", fontsize=8, color=gray50];\n"
	                             "\tA3_4 [label=\"DOWN from 3 Loft\", fontsize=8, color=gray50];\n"
	                             "\tL0 -> L1 [dir=both, taillabel=\"NORT\", headlabel=\"SOUT\\nDOWN\"];\n"
	                             "\tL0 -> S0_2 [label=\"UP\"];\n"
	                             "\tL2 -> L3 [dir=both, taillabel=\"EAST\", headlabel=\"WEST\"];\n"
	                             "\tL2 -> S2_0 [label=\"DOWN\"];\n"
	                             "\tL3 -> S3_4 [label=\"DOWN\"];\n"
	                             "\tA3_4 -> L4 [color=gray50];\n");
	Drawing d = drawing(r.out);
	expect_apart(d);
	expect_compass(d, true);
	// The levels stand side by side, each caption above its block's left.
	EXPECT_LT(box(d, 0).x, box(d, 2).x);
	EXPECT_LT(box(d, 3).x, box(d, 4).x);
	for (auto [caption, level] : {std::pair{"C2", 2}, std::pair{"C4", 4}}) {
		EXPECT_EQ(d.boxes.at(caption).x, box(d, level).x) << caption;
		EXPECT_GT(d.boxes.at(caption).y, box(d, level).y) << caption;
	}
	nlohmann::json found = judged(r.out);
	EXPECT_EQ(found["crossings"], nlohmann::json::array());
	EXPECT_EQ(found["overlaps"], nlohmann::json::array());
}

// A title longer than a line wraps onto more, never cut, and the box
// grows to hold it; a text without one keeps its first words.
TEST(Map, LongTitlesWrap)
{
	Result r =
		map(compass({{inverse("Secret Crypt beneath the Old Chapel of Saint Ives") + text(". Dark."), {{1, 1}}},
	                     {text("A long corridor that runs on and on"), {}}}));
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(statements(r.out).find(
			  "\tL0 [label=\"0 Secret Crypt beneath the\\nOld Chapel of Saint Ives\", penwidth=2];\n"
			  "\tL1 [label=\"1 A long corridor that\"];\n"),
	          std::string::npos)
		<< r.out;
	nlohmann::json found = judged(r.out);
	EXPECT_EQ(found["names"]["L0"], "0 Secret Crypt beneath the\nOld Chapel of Saint Ives");
	EXPECT_EQ(found["crossings"], nlohmann::json::array());
	EXPECT_EQ(found["overlaps"], nlohmann::json::array());
}

// A name is read only as far as it can show: a damaged text runs to
// kilobytes. A title read to wrapped_chars wraps as the whole one does,
// whatever stands at the edge of what is read.
TEST(Map, NamesReadOnlyAsFarAsTheyShow)
{
	auto plain = [](std::string text) { return text_item{std::move(text), {}, {}}; };
	const std::string word(5000, 'x');
	struct named {
		std::string text, name;
	};
	const named untitled[] = {
		{word, std::string(24, 'x')},
		{"ab " + word, "ab"},
		{std::string(3000, ' ') + "north \t\n\r tower " + word, "north tower"},
		{"twenty-three characters " + word, "twenty-three characters"},
		{"twenty-two characters " + word, "twenty-two characters"},
		{"twenty-two characters a b", "twenty-two characters a"},
	};
	for (const named &n : untitled)
		EXPECT_EQ(short_name(plain(n.text)), n.name) << n.text.substr(0, 40);

	std::vector<std::string> titles = {word, std::string(4000, ' ') + "a " + word, "a\tb\nc\rd"};
	for (std::size_t length : {1, 2, 5, 24, 25, 26}) {
		std::string words;
		while (words.size() < 3 * wrapped_chars)
			words += std::string(length, 'w') + (words.size() % 7 == 0 ? "  \n " : " ");
		titles.push_back(words);
		for (std::size_t cut = wrapped_chars - 3; cut <= wrapped_chars + 3; cut++)
			titles.push_back(words.substr(0, cut));
	}
	for (const std::string &title : titles) {
		text_item t{title + ". Dark.", {{0, static_cast<std::int64_t>(title.size())}}, {}};
		EXPECT_EQ(wrap_name(short_name(t, wrapped_chars)), wrap_name(short_name(t))) << title.substr(0, 40);
		EXPECT_EQ(short_name(t).substr(0, wrapped_chars),
		          short_name(t, wrapped_chars).substr(0, wrapped_chars));
	}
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
	Drawing d = drawing(r.out);
	expect_apart(d);
	expect_compass(d, true);
	// The lamp room, up from the lighthouse, and the cellar, down from the
	// cottage, each on a level of its own beside the island's, under a
	// caption that names the way there, and each way between levels a stub
	// at both ends; the jetty's UP to the cliff path rides on its NORT.
	for (auto [level, caption, from, up, down] : {std::tuple{4, "UP from 3 Lighthouse", 3, "UP", "DOWN"},
	                                              std::tuple{5, "DOWN from 2 Cottage", 2, "DOWN", "UP"}}) {
		SCOPED_TRACE(caption);
		const Box &c = d.boxes.at("C" + std::to_string(level));
		EXPECT_EQ(c.x, box(d, level).x);
		EXPECT_GT(c.y, box(d, level).y);
		for (int n = 0; n < 4; n++)
			EXPECT_GT(box(d, level).x - box(d, level).width / 2, box(d, n).x + box(d, n).width / 2) << n;
		std::string there = "S" + std::to_string(from) + "_" + std::to_string(level);
		std::string back = "S" + std::to_string(level) + "_" + std::to_string(from);
		EXPECT_TRUE(std::any_of(d.lines.begin(), d.lines.end(), [&](const Line &l) {
			return l.tail == "L" + std::to_string(from) && l.head == there && l.label == up;
		}));
		EXPECT_TRUE(std::any_of(d.lines.begin(), d.lines.end(), [&](const Line &l) {
			return l.tail == "L" + std::to_string(level) && l.head == back && l.label == down;
		}));
	}
	EXPECT_NE(r.out.find("\tC4 [label=<<I>UP from 3 Lighthouse</I>>"), std::string::npos);
	EXPECT_NE(r.out.find("\tL0 -> L1 [dir=both, taillabel=\"NORT\\nUP\", headlabel=\"SOUT\\nDOWN\""),
	          std::string::npos);
}

}
