// The page: valid markup by Python's HTML parser, the listing's text in
// every section, an id for every item and a target for every link, and
// the same again in the DOM that headless chromium builds of it. A game
// whose texts hold markup shows that markup as text and runs nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "../bench/map_game.h"
#include "../fuzz/seed.h"
#include "support.h"

namespace {

using json = nlohmann::json;

// What tests/html_check.py reads in a page or a dumped DOM.
json check(const Scratch &s, const std::string &file)
{
	std::string out = s.path(".check");
	std::string command = "python3 '" HTML_CHECK "' '" + file + "' >'" + out + "'";
	if (std::system(command.c_str()) != 0)
		return {{"errors", {"html_check.py failed on " + file}}};
	return json::parse(read_file(out));
}

struct Page {
	Result run;
	std::string file; // the page, as written, in the scratch folder
	json parsed;
};

Page page_image(const Scratch &s, const Bytes &image, const Variant &v = edt80)
{
	write_file(s.path(v.file_name), edt_file(image, v));
	seed::keep_if_asked(image, v, seed::html_view);
	Page p{run_morvel(s, {"--html", v.file_name}), s.path("page.html"), {}};
	std::ofstream(p.file, std::ios::binary) << p.run.out;
	p.parsed = check(s, p.file);
	return p;
}

bool chromium_installed()
{
	return std::system("command -v chromium >/dev/null 2>&1") == 0;
}

// The DOM that headless chromium builds of the page, as html_check.py
// reads it; its own sandbox needs a user other than root.
json browser_dom(const Scratch &s, const std::string &page)
{
	std::string profile = s.path("profile"), dom = s.path("dom.html");
	std::string command = "timeout 60 chromium --headless --disable-gpu --no-first-run "
	                      "--disable-background-networking --disable-component-update --disable-sync "
	                      "--user-data-dir='" +
	                      profile + "' ";
	if (geteuid() == 0)
		command += "--no-sandbox ";
	command += "--dump-dom 'file://" + page + "' >'" + dom + "' 2>/dev/null";
	if (std::system(command.c_str()) != 0)
		return {{"errors", {"chromium failed"}}};
	return check(s, dom);
}

// Outside CI a machine without chromium skips the browser's half.
bool in_ci()
{
	return std::getenv("CI") != nullptr;
}

const char *const no_chromium = "chromium is not installed: tools/setup test installs it";

// A line that opens with the label, blanks and a number, and then ends or,
// for a row, goes on after a blank. Matched by hand: g++ 12 gives false
// alarms in <regex> when it optimizes.
bool numbered(const std::string &line, const std::string &label, bool row)
{
	if (!line.starts_with(label + " "))
		return false;
	std::size_t at = line.find_first_not_of(' ', label.size());
	std::size_t digits = at == std::string::npos ? std::string::npos : line.find_first_not_of("0123456789", at);
	if (at == std::string::npos || digits == at)
		return false;
	return row ? digits != std::string::npos && line[digits] == ' ' : digits == std::string::npos;
}

// An entry's first line: two four-column words, then its conditions.
bool entry_line(const std::string &line)
{
	return line.size() >= 16 && line[4] == ' ' && line.compare(9, 7, " conds ") == 0;
}

template <class Match>
std::size_t count_lines(const std::string &text, Match matches)
{
	std::istringstream in(text);
	std::size_t n = 0;
	for (std::string l; std::getline(in, l);)
		n += matches(l);
	return n;
}

const char *const section_ids[] = {
	"vocabulary", "messages", "locations", "movement", "objects",         "object-starts",
	"actions",    "statuses", "portable",  "colors",   "system-messages",
};

// The items of a listing by the prefix of their ids, counted from its lines.
std::map<std::string, std::size_t> listed_items(const std::string &listing)
{
	std::set<std::string> numbers;
	std::istringstream in(section(listing, "Vocabulary text"));
	for (std::string l; std::getline(in, l);)
		if (l.size() > 4)
			numbers.insert(l.substr(4));
	auto heading = [](const char *label) {
		return [label](const std::string &l) { return numbered(l, label, false); };
	};
	auto row = [](const char *label) { return [label](const std::string &l) { return numbered(l, label, true); }; };
	auto heading_m = heading("Message"), heading_l = heading("Location"), heading_o = heading("Object");
	auto row_x = row("Location"), row_p = row("Object");
	auto entry = entry_line;
	return {
		{"w", numbers.size()},
		{"m", count_lines(section(listing, "Message text"), heading_m)},
		{"l", count_lines(section(listing, "Location descriptions"), heading_l)},
		{"x", count_lines(section(listing, "Movement table"), row_x)},
		{"o", count_lines(section(listing, "Object descriptions"), heading_o)},
		{"p", count_lines(section(listing, "Object starting locations"), row_p)},
		{"a", count_lines(section(listing, "Vocabulary action table"), entry)},
		{"t", count_lines(section(listing, "Status table"), entry)},
		{"s", count_lines(section(listing, "AdventureWriter messages"), heading_m)},
	};
}

// A text section of the listing as the page shows it, which flows: without
// the line break after every line of exactly the screen's width.
std::string unwrapped(const std::string &body, std::size_t width)
{
	std::istringstream in(body);
	std::string out;
	for (std::string l; std::getline(in, l);)
		out += l.size() == width ? l : l + "\n";
	return out;
}

// The movement table's lines without the destinations' names that the
// page adds after their numbers.
std::string without_names(const std::string &body)
{
	std::istringstream in(body);
	std::string out;
	for (std::string l; std::getline(in, l);) {
		std::size_t to = l.rfind(" to ");
		if (to != std::string::npos) {
			std::size_t number = l.find_first_not_of(' ', to + 4);
			std::size_t end = number == std::string::npos ? number : l.find(' ', number);
			if (end != std::string::npos)
				l.erase(end);
		}
		out += l + "\n";
	}
	return out;
}

bool is_text_section(const std::string &title)
{
	return title == "Message text" || title == "Location descriptions" || title == "Object descriptions" ||
	       title == "AdventureWriter messages";
}

// Valid, every link resolving, nothing that runs or loads, and each
// section holding the listing's own text, the texts unwrapped.
void expect_listing(const json &page, const std::string &listing, const char *who)
{
	SCOPED_TRACE(who);
	EXPECT_EQ(page["errors"], json::array());
	EXPECT_EQ(page["handlers"], json::array());
	EXPECT_FALSE(page["tags"].contains("script"));
	std::size_t width = listing.find("EDT40.EXE detected") != std::string::npos ? 40 : 80;
	for (std::size_t k = 0; k < std::size(section_titles); k++) {
		std::string expected = section(listing, section_titles[k]);
		if (is_text_section(section_titles[k]))
			expected = unwrapped(expected, width);
		std::string shown = page["sections"].value(section_ids[k], std::string("(missing)"));
		if (section_titles[k] == std::string("Movement table"))
			shown = without_names(shown);
		EXPECT_EQ(shown, expected) << "section " << section_titles[k];
	}
	for (const auto &[prefix, n] : listed_items(listing))
		EXPECT_EQ(page["ids"].value(prefix, std::size_t{0}), n) << "ids " << prefix;
}

TEST(Html, SampleGameInTheBrowser)
{
	for (const char *file : {"EDT80.EXE", "EDT40.EXE"}) {
		SCOPED_TRACE(file);
		Scratch s;
		std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/" + file, s.path(file));
		Page p{run_morvel(s, {"--html", file}), s.path("page.html"), {}};
		std::ofstream(p.file, std::ios::binary) << p.run.out;
		EXPECT_EQ(p.run.err, "");
		EXPECT_EQ(p.run.status, 0);
		std::string golden =
			read_file(std::string(GOLDEN_DIR) + (file[3] == '8' ? "/sample80.txt" : "/sample40.txt"));
		json checked = check(s, p.file);
		expect_listing(checked, golden, "as written");
		// Each exit names its destination by number and name.
		EXPECT_NE(checked["sections"].value("movement", std::string()).find("NORT to   1 Cliff path\n"),
		          std::string::npos);
		EXPECT_NE(p.run.out.find("<svg"), std::string::npos) << "no map";
		EXPECT_NE(p.run.out.find("<a xlink:href=\"#l0\""), std::string::npos)
			<< "the map's nodes link to nothing";
		if (chromium_installed())
			expect_listing(browser_dom(s, p.file), golden, "as chromium reads it");
	}
	if (!chromium_installed()) {
		ASSERT_FALSE(in_ci()) << no_chromium;
		GTEST_SKIP() << no_chromium;
	}
}

// What tests/browser/page_check.js finds when chromium shows the page at
// 1280 and at 390 pixels wide; tools/setup test installs puppeteer-core.
bool page_check_installed()
{
	return chromium_installed() && std::system("command -v node >/dev/null 2>&1") == 0 &&
	       std::filesystem::exists(PAGE_CHECK_DIR "/node_modules/puppeteer-core");
}

json page_check(const Scratch &s, const std::string &page)
{
	std::string out = s.path("widths.json");
	std::string command = "timeout 120 node '" PAGE_CHECK_DIR "/page_check.js' '" + page + "' '" + out + "'";
	if (std::system(command.c_str()) != 0)
		return {{"failed", command}};
	return json::parse(read_file(out));
}

// On a wide screen and on a phone: nothing but the map's frame is wider
// than the window, so the page scrolls only up and down; the map's texts
// stand at least 10 pixels high; a text that the listing breaks inside a
// word reads whole; every entry that uses an item is named by its verb
// and noun; the map's frame opens on location 0, and the scaled view of
// the whole map above it links each location once. For the sample, and
// games laid out like a map of 53 and of 255 rooms, whose location 0 lies
// far from the map's top left, once with east and west the other way
// round so that it lies at the right. A browser without
// scroll-initial-target opens the frame on the half of the map, across
// and down, that holds location 0, and in view where a corner is near.
TEST(Html, ReadsOnAPhoneAndAWideScreen)
{
	if (!page_check_installed()) {
		ASSERT_FALSE(in_ci()) << "puppeteer-core is not installed: tools/setup test installs it";
		GTEST_SKIP() << "puppeteer-core is not installed: tools/setup test installs it";
	}
	Scratch s;
	std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/EDT80.EXE", s.path("EDT80.EXE"));
	Result sample = run_morvel(s, {"--html", "EDT80.EXE"});
	Page rooms = page_image(s, lay_out(map_game::game(53), edt80));
	Database turned = map_game::game(53);
	for (Word &w : turned.vocabulary)
		for (auto [a, b] : {std::pair{"EAST", "WEST"}, std::pair{"NE  ", "NW  "}, std::pair{"SE  ", "SW  "}})
			if (w.text == a || w.text == b)
				w.text = w.text == a ? b : a;
	std::string mirrored = page_image(s, lay_out(turned, edt80)).run.out;
	std::string many = page_image(s, lay_out(map_game::game(255, 16), edt80)).run.out;
	struct Shown {
		const char *name;
		const std::string &page;
		int locations;
		int opened_in_view; // the least width at which the frame opens with location 0 in view unaided
	};
	for (const auto &[name, page, locations, opened_in_view] :
	     {Shown{"sample", sample.out, 6, 390}, Shown{"53 rooms", rooms.run.out, 53, 390},
	      Shown{"53 rooms east to west", mirrored, 53, 1280}, Shown{"255 rooms", many, 255, 10000}}) {
		SCOPED_TRACE(name);
		std::ofstream(s.path("shown.html"), std::ios::binary) << page;
		json found = page_check(s, s.path("shown.html"));
		ASSERT_FALSE(found.contains("failed")) << found;
		for (const char *width : {"1280", "390"}) {
			SCOPED_TRACE(width);
			const json &at = found[width];
			EXPECT_EQ(at["wider"], json::array());
			EXPECT_EQ(at["scrollWidth"], at["innerWidth"]);
			EXPECT_GT(at["mapTexts"]["count"], 0);
			EXPECT_GE(at["mapTexts"]["least"], 10.0);
			// The map's frame takes the window's width, a margin each side.
			double inner = at["innerWidth"];
			EXPECT_LE(at["frame"]["left"].get<double>(), 17.0);
			EXPECT_GE(at["frame"]["right"].get<double>(), inner - 17.0 - 16.0);
			EXPECT_LE(at["frame"]["right"].get<double>(), inner);
			EXPECT_TRUE(at["start"].get<bool>()) << "location 0 is out of the frame's view";
			EXPECT_TRUE(at["opened"]["half"].get<bool>())
				<< "unaided, the frame opens away from location 0";
			if (std::stoi(width) >= opened_in_view) {
				EXPECT_TRUE(at["opened"]["start"].get<bool>()) << "unaided, location 0 is out of view";
			}
			std::vector<std::string> links = at["overview"]["links"], each;
			for (int n = 0; n < locations; n++)
				each.push_back("#l" + std::to_string(n));
			EXPECT_EQ(links, each);
			EXPECT_GT(at["overview"]["height"].get<double>(), 40.0);
			// Every section leads back to the contents, no link to itself,
			// and prose keeps to a measure people read.
			EXPECT_EQ(at["sections"]["back"], at["sections"]["count"]);
			EXPECT_EQ(at["selfLinks"], json::array());
			EXPECT_LE(at["proseChars"].get<int>(), 82);
			EXPECT_GE(at["proseChars"].get<int>(), 20);
			std::size_t entries = 0;
			for (const json &link : at["usedBy"]) {
				std::string text = link;
				if (text.starts_with("action ") || text.starts_with("status ")) {
					entries++;
					std::size_t open = text.find(" (");
					EXPECT_TRUE(open != std::string::npos && text.ends_with(")") &&
					            text.find(' ', open + 2) != std::string::npos)
						<< text;
				}
			}
			EXPECT_GT(entries, 0u);
			if (std::string(name) == "sample") {
				std::string m0 = at["texts"].value("m0", "");
				EXPECT_NE(m0.find("and tonight the fishing boats come home"), std::string::npos) << m0;
			}
		}
	}
}

// Markup in every kind of text, a quote in a name that becomes an
// attribute of the map, and a control character.
const std::string script = "<script>document.body.setAttribute('data-ran','1')</script>";
const std::string image = "<img src=x onerror=\"document.body.setAttribute('data-ran','2')\">";
const std::string style = "</style><style>body{display:none}</style>";

Database hostile()
{
	Database db;
	db.vocabulary = {{"<b>\"", 1}, {"&lt;", 2}, {"*END", 255}};
	db.messages = {text(script), text(image + " \x07 & \x1b[2J")};
	db.locations = {{inverse("\"><svg onload=alert(1)>") + text(" and ' quotes"), {{1, 1}, {2, 0}}},
	                {text(style), {{1, 0}}}};
	// A lone ']' under a location, which dot's label reader mistakes.
	db.objects = {{text("</pre></div></section><p id=\"m0\">"), 1}, {text("]"), 0}};
	db.actions = {{1, 2, {}, {18, 1, 18, 0}}}; // MESSAGE 1, MESSAGE 0
	db.system_messages = {text("<!-- -->]]><![CDATA[")};
	return db;
}

TEST(Html, HostileTextsStayText)
{
	if (!chromium_installed()) {
		ASSERT_FALSE(in_ci()) << no_chromium;
		GTEST_SKIP() << no_chromium;
	}
	Scratch s;
	Page p = page_image(s, lay_out(hostile(), edt80));
	EXPECT_EQ(p.run.err, "");
	EXPECT_EQ(p.run.status, 0);
	for (const json &page : {p.parsed, browser_dom(s, p.file)}) {
		EXPECT_EQ(page["errors"], json::array());
		EXPECT_EQ(page["handlers"], json::array());
		for (const char *tag : {"script", "img", "b", "style"})
			EXPECT_EQ(page["tags"].value(tag, 0), tag == std::string("style") ? 1 : 0) << tag;
		EXPECT_EQ(page["tags"].value("svg", 0), 2) << "the map and the view of the whole of it";
		std::string texts = page["texts"];
		for (const std::string &t : {script, image, style, std::string("\"><svg onload=alert(1)>"),
		                             std::string("</pre></div></section><p id=\"m0\">")})
			EXPECT_NE(texts.find(t), std::string::npos) << t;
		EXPECT_NE(texts.find("^G & ^[[2J"), std::string::npos);
		EXPECT_FALSE(page["attributes"].contains("data-ran")) << "a script ran";
	}
	json dom = browser_dom(s, p.file);
	EXPECT_EQ(dom["ids"]["m"], 2);
	EXPECT_EQ(dom["ids"]["l"], 2);
}

// Texts are escaped a run at a time, the runs and the inverse stretches
// found sixteen characters at a time: markup at each place a run can end
// (a window's edge, the screen's width, an inverse stretch, the text's
// end) is shown as the listing shows it.
TEST(Html, EscapesWhereverARunEnds)
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"*END", 255}};
	for (std::size_t at : {0, 1, 14, 15, 16, 17, 31, 32, 63, 78, 79, 80, 81, 95, 159}) {
		std::string before(at, 'a'), after(at % 7, 'b');
		db.messages.push_back(text(before + "<&\">" + after + "\t'"));
		db.messages.push_back(chars(before) + inverse("&x<") + text(after + "\"" + std::string(20, 'c') + "&"));
		db.messages.push_back(chars(after) + inverse(before + "x<") + text(""));
		db.objects.push_back({text(before + "\x7f" + after), 0}); // DEL, which the listing keeps raw
	}
	Scratch s;
	Page p = page_image(s, lay_out(db, edt80));
	Result listing = run_morvel(s, {edt80.file_name});
	EXPECT_EQ(p.run.status, 0);
	EXPECT_EQ(p.parsed["errors"], json::array());
	EXPECT_EQ(p.parsed["sections"].value("messages", std::string("(missing)")),
	          unwrapped(section(listing.out, "Message text"), 80));
	EXPECT_EQ(p.run.out.find('\x7f'), std::string::npos);
	std::size_t marked = 0;
	for (std::size_t at = 0; (at = p.run.out.find("<span class=\"c\">^?</span>", at)) != std::string::npos; at++)
		marked++;
	EXPECT_EQ(marked, db.objects.size());
}

// A number that names nothing, as the checker judges it, is marked where
// it stands, with what is wrong below its item; a number that names an
// item the page does not hold is plain; the links that remain resolve.
TEST(Html, MarksNumbersThatNameNothing)
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"*END", 255}};
	db.messages = {chars("Hello") + Bytes{0}, text("Never shown")}; // a stored 0 ends the table
	db.locations = {{text("Hut"), {{1, 0}, {7, 5}}}, {text("Loft"), {}}};
	db.objects = {{text("Lamp"), 9}};
	// AT 3, PRESENT 2; MESSAGE 6, SCREEN 30, CREATE 40, MESSAGE 1, code 99
	db.actions = {{1, 8, {0, 3, 4, 2}, {18, 6, 14, 30, 24, 40, 18, 1, 99}}};
	db.text_color = 17;
	Scratch s;
	Page p = page_image(s, lay_out(db, edt80));
	EXPECT_EQ(p.run.status, 0);
	EXPECT_EQ(p.parsed["errors"], json::array());
	const std::string findings[] = {
		"word 7 does not exist (no vocabulary entry has that number)",
		"location 5 does not exist (the game has 2 locations)",
		"location 9 does not exist (the game has 2 locations)",
		"word 8 does not exist (no vocabulary entry has that number)",
		"location 3 does not exist (the game has 2 locations)",
		"object 2 does not exist (the game has 1 object)",
		"message 6 does not exist (the game has 2 messages)",
		"colour 30 is not one of the 16 colours",
		"object 40 does not exist (the game has 1 object)",
		"code 99 names no action",
		"colour 17 is not one of the 16 colours",
	};
	for (const std::string &f : findings) {
		EXPECT_NE(p.run.out.find("<li>" + f + "</li>"), std::string::npos) << f;
		EXPECT_NE(p.run.out.find("title=\"" + f + "\""), std::string::npos) << f;
	}
	std::size_t loft = p.run.out.find("id=\"l1\"");
	EXPECT_LT(p.run.out.find("<li>no exit and no GOTO leads here</li>", loft), p.run.out.find("</div>", loft));
	EXPECT_EQ(p.run.out.find("<li>no exit and no GOTO leads here</li>"),
	          p.run.out.find("<li>no exit and no GOTO leads here</li>", loft))
		<< "location 0 needs no way in";
	EXPECT_NE(p.run.out.find("<a href=\"#w1\">NORT</a> to   <a href=\"#l0\">0</a>"), std::string::npos);
	EXPECT_NE(p.run.out.find("MESSAGE   1 \n"), std::string::npos) << "message 1 is not on the page";
	EXPECT_EQ(p.parsed["ids"]["m"], 1);
}

// Each message, location and object lists who uses it, at most 100 of
// them and then how many more, an entry by its verb and noun. A link
// covers a word, not the blanks that pad it.
TEST(Html, UsedByListsStopAtAHundred)
{
	Database db;
	db.vocabulary = {{"LOOK", 1}, {"UP  ", 2}, {"*END", 255}};
	db.messages = {text("Often"), text("Once"), text("Never")};
	db.locations = {{text("Hut"), {{1, 0}}}};
	db.objects = {{text("Lamp"), 0}};
	for (int k = 0; k < 130; k++)
		db.actions.push_back({1, 1, {}, {18, 0}});        // MESSAGE 0
	db.statuses = {{2, 7, {4, 0}, {18, 1, 18, 1, 26, 0, 0}}}; // PRESENT 0, MESSAGE 1 twice, PLACE 0 0
	Scratch s;
	Page p = page_image(s, lay_out(db, edt80));
	EXPECT_EQ(p.parsed["errors"], json::array());
	auto uses = [&](const std::string &id) {
		std::size_t at = p.run.out.find("id=\"" + id + "\"");
		std::size_t from = p.run.out.find("<p class=\"uses\">", at), end = p.run.out.find("</div>", at);
		return from < end ? p.run.out.substr(from, p.run.out.find("</p>", from) - from) : std::string("(none)");
	};
	std::string often = uses("m0");
	EXPECT_NE(often.find("<a href=\"#a99\">action 99 (LOOK LOOK)</a> and 30 more."), std::string::npos) << often;
	EXPECT_EQ(often.find("#a100"), std::string::npos);
	EXPECT_EQ(uses("m1"), "<p class=\"uses\">Used by <a href=\"#t0\">status 0 (UP #7)</a>.");
	EXPECT_EQ(uses("m2"), "(none)");
	EXPECT_EQ(uses("l0"), "<p class=\"uses\">Used by <a href=\"#x0\">exits of 0</a>, "
	                      "<a href=\"#p0\">start of object 0</a>, <a href=\"#t0\">status 0 (UP #7)</a>.");
	EXPECT_EQ(uses("o0"), "<p class=\"uses\">Used by <a href=\"#t0\">status 0 (UP #7)</a>.");
	EXPECT_NE(p.run.out.find("<a href=\"#w2\">UP</a>   "), std::string::npos);
}

// The movement table names a destination as the map does, at most five
// lines of a title: a damaged one runs for kilobytes, and thousands of
// exits can name it.
TEST(Html, MovementNamesALongTitleAsTheMapDoes)
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"*END", 255}};
	std::string tower;
	for (int k = 0; k < 400; k++)
		tower += "Tower ";
	db.locations = {{text("Hut"), {{1, 1}}}, {inverse(tower), {}}};
	Scratch s;
	Page p = page_image(s, lay_out(db, edt80));
	EXPECT_EQ(p.run.status, 0) << p.run.err;
	std::string line =
		"NORT to   1 Tower Tower Tower Tower Tower Tower Tower Tower Tower Tower Tower Tower Tower Tower "
		"Tower Tower Tower Tower Tower Tow...\n";
	EXPECT_NE(p.parsed["sections"].value("movement", std::string()).find(line), std::string::npos)
		<< p.parsed["sections"].value("movement", std::string());
}

// A damaged table keeps what was read before the fault, shows the fault
// in its place, says it once on standard error and ends with status 1. A
// text that the fault loses alone keeps its place, and the next follows.
TEST(Html, ShowsFaultsWhereTheyHappened)
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"*END", 255}};
	db.messages = {text("One"), text("Two"), text("Three")};
	db.locations = {{text("Hut"), {{1, 0}}}};
	Bytes image = lay_out(db, edt80);
	std::size_t table = get_word(image, header::message_texts) - edt80.data_address;
	put_word(image, table + 2, 0xffff);
	put_word(image, header::movement, 0xffff);
	Scratch s;
	Page p = page_image(s, image);
	std::int64_t beyond = 0xffff - edt80.data_address;
	std::string messages = "Out-of-range pointer offset in messages at image offset " + std::to_string(beyond);
	std::string movement = "Out-of-range pointer offset in movement at image offset " + std::to_string(beyond);
	EXPECT_EQ(p.run.err, messages + "\n" + movement + "\n");
	EXPECT_EQ(p.run.status, 1);
	EXPECT_EQ(p.parsed["errors"], json::array());
	EXPECT_EQ(p.parsed["ids"]["m"], 3);
	std::size_t m = p.run.out.find("<p class=\"fault\">" + messages + "</p>");
	EXPECT_LT(p.run.out.find("id=\"m1\"><pre class=\"l\">Message   1\n</pre>\n"), m);
	EXPECT_LT(m, p.run.out.find("id=\"m2\"><pre class=\"l\">Message   2\nThree\n"));
	std::size_t x = p.run.out.find("<p class=\"fault\">" + movement + "</p>");
	EXPECT_LT(p.run.out.find("<section id=\"movement\">"), x);
	EXPECT_LT(x, p.run.out.find("<section id=\"objects\">"));
	EXPECT_NE(p.run.out.find("<svg"), std::string::npos) << "the map of what could be read";
}

// A location's exit list that runs off the image's end is a row of the
// page that holds its fault alone, so no "used by" of a destination links
// to it.
TEST(Html, ExitListCutShortByTheImageEnd)
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"SOUT", 2}, {"*END", 255}};
	db.locations = {{text("Hut"), {}}, {text("Yard"), {}}};
	Bytes image = lay_out(db, edt80);
	std::size_t lists = append(image, Bytes{1, 1, 255, 2, 1}); // the second has no end mark
	put_word(image, get_word(image, header::movement) - edt80.data_address, address(edt80, lists));
	Scratch s;
	Page p = page_image(s, image);
	EXPECT_EQ(p.run.status, 1);
	EXPECT_EQ(p.parsed["errors"], json::array());
	EXPECT_EQ(p.parsed["ids"]["x"], 2);
	EXPECT_EQ(p.run.out.find("#x1"), std::string::npos);
	EXPECT_NE(p.run.out.find("id=\"x1\"><pre class=\"l\">Location   <a href=\"#l1\">1</a>\n</pre>\n"
	                         "<p class=\"fault\">Out-of-range pointer offset in movement at image offset "),
	          std::string::npos)
		<< p.run.out;
}

// Without dot, or with the map turned off, the page says how to get the
// map, and the run still succeeds.
TEST(Html, WithoutTheMap)
{
	Database db;
	db.locations = {{text("Hut"), {}}};
	const Bytes image = lay_out(db, edt80);
	struct Case {
		const char *name, *variable, *value, *sentence;
	};
	const Case cases[] = {
		{"no dot on the PATH", "PATH", "/nonexistent", "The map needs Graphviz: install it"},
		{"MORVEL_NO_MAP", "MORVEL_NO_MAP", "1", "The map is left out because MORVEL_NO_MAP is set"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scratch s;
		write_file(s.path("EDT80.EXE"), edt_file(image, edt80));
		const char *was = std::getenv(c.variable);
		std::string kept = was != nullptr ? was : "";
		setenv(c.variable, c.value, 1);
		Result r = run_morvel(s, {"--html", "EDT80.EXE"});
		if (was != nullptr)
			setenv(c.variable, kept.c_str(), 1);
		else
			unsetenv(c.variable);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.out.find("<svg"), std::string::npos);
		EXPECT_NE(r.out.find("<p class=\"none\">" + std::string(c.sentence)), std::string::npos);
	}
	// More exits than dot lays out in reasonable time.
	db.locations[0].exits.assign(5001, Exit{1, 0});
	Scratch s;
	Page p = page_image(s, lay_out(db, edt80));
	EXPECT_EQ(p.run.status, 0);
	EXPECT_EQ(p.run.out.find("<svg"), std::string::npos);
	EXPECT_NE(p.run.out.find("<p class=\"none\">The map is left out because its 5001 exits are more than"),
	          std::string::npos);
}

// A page run ended by a signal, caught or not, takes its dot with it: a
// dot that would never finish is gone once the run is.
TEST(Html, DotEndsWithTheRun)
{
	Database db;
	db.locations = {{text("Hut"), {}}};
	Scratch s;
	write_file(s.path("EDT80.EXE"), edt_file(lay_out(db, edt80), edt80));
	std::filesystem::create_directory(s.path("bin"));
	std::ofstream(s.path("bin/dot")) << "#!/bin/sh\necho $$ >\"$0.pid\"\nexec sleep 60\n";
	std::filesystem::permissions(s.path("bin/dot"), std::filesystem::perms::owner_all);
	const char *was = std::getenv("PATH");
	std::string kept = was != nullptr ? was : "";
	setenv("PATH", (s.path("bin") + ":" + kept).c_str(), 1);
	for (int sig : {SIGTERM, SIGINT, SIGKILL}) {
		SCOPED_TRACE(sig);
		std::filesystem::remove(s.path("bin/dot.pid"));
		Launch l{{"--html", "EDT80.EXE"}, s.dir, -1, open_output(s.path("out")), open_output(s.path("err"))};
		int pid = spawn_morvel(l);
		close(l.out);
		close(l.err);
		for (int k = 0; k < 200 && !std::filesystem::exists(s.path("bin/dot.pid")); k++)
			usleep(20000);
		usleep(50000);
		kill(pid, sig);
		EXPECT_EQ(wait_morvel(pid), 128 + sig) << read_file(s.path("out")).substr(0, 3000);
		int dot = std::atoi(read_file(s.path("bin/dot.pid")).c_str());
		ASSERT_GT(dot, 0);
		// Gone, or a zombie its new parent has yet to reap.
		bool running = false;
		for (int k = 0; k < 50; k++) {
			std::ifstream stat("/proc/" + std::to_string(dot) + "/stat");
			std::string line;
			running = std::getline(stat, line) && line.find(") Z ") == std::string::npos;
			if (!running)
				break;
			usleep(20000);
		}
		EXPECT_FALSE(running);
		if (running)
			kill(dot, SIGKILL);
	}
	setenv("PATH", kept.c_str(), 1);
}

}
