// Editing a game through its source: --source, an edit, --build onto the
// file it came from. Each rebuilt file is checked on its listing, its JSON
// document and its source against a database laid out with the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>

#include "../fuzz/seed.h"
#include "../src/game/game_source.h"
#include "support.h"

namespace {

Database base_game()
{
	Database db;
	db.text_color = 14;
	db.screen_color = 1;
	db.border_color = 4;
	db.portable = 1;
	db.vocabulary = {{"NORT", 1}, {"N", 1}, {"SOUT", 2}, {"GET", 7}, {"LAMP", 37}, {"*", 255}};
	db.messages = {inverse("Welcome") + text(" to the hut."), text("You take it.")};
	db.locations = {{text("A hut."), {{1, 1}}}, {text("A field."), {{2, 0}}}};
	db.objects = {{text("A lamp"), 1}, {text("A coin"), 254}};
	db.actions = {{7, 37, {4, 0}, {20, 0, 18, 1, 4}}};
	db.statuses = {{255, 255, {0, 1}, {18, 0}}};
	db.system_messages = {text("Eh?"), text("Done.")};
	return db;
}

// The source's first line names the file it came from.
std::string body(const std::string &source)
{
	return source.substr(source.find('\n'));
}

Result build(const Scratch &s, const std::string &source, const std::string &host, const std::string &out)
{
	write_file(s.path("game.txt"), Bytes(source.begin(), source.end()));
	return run_morvel(s, {"--build", "game.txt", "--host", host, "-o", out});
}

// A file's listing and JSON document, the document without its image,
// which says where the tables lie rather than what they hold.
struct Views {
	std::string listing;
	nlohmann::json doc;
};

Views views_of(const Bytes &file, const std::string &name = "EDT80.EXE")
{
	Scratch s;
	write_file(s.path(name), file);
	Export e = export_file(s, name);
	EXPECT_EQ(e.run.err, "");
	e.doc.erase("image");
	return {run_morvel(s, {name}).out, e.doc};
}

struct Edit {
	const char *name;
	std::vector<std::pair<std::string, std::string>> replace; // in the source, in order
	std::function<void(Database &)> change;
};

const Edit edits[] = {
	{"word changed",
         {{"word LAMP 37", "word LANT 37"}, {"action GET LAMP", "action GET LANT"}},
         [](Database &db) { db.vocabulary[4].text = "LANT"; }},
	{"word added",
         {{"word GET 7\n", "word GET 7\nword TAKE 7\n"}},
         [](Database &db) {
		 db.vocabulary.insert(db.vocabulary.begin() + 4, {"TAKE", 7});
	 }},
	{"word removed", {{"word N 1\n", ""}}, [](Database &db) { db.vocabulary.erase(db.vocabulary.begin() + 1); }},
	{"text changed",
         {{"You take it.", "You take the {lamp}."}},
         [](Database &db) { db.messages[1] = chars("You take the ") + inverse("lamp") + text("."); }},
	{"text added",
         {{"message 1 You take it.\n", "message 1 You take it.\nmessage 2 It is dark.\\i\n"}},
         [](Database &db) { db.messages.push_back(chars("It is dark.") + Bytes{inverse_end_mark}); }},
	{"text removed", {{"message 1 You take it.\n", ""}}, [](Database &db) { db.messages.pop_back(); }},
	{"exit changed", {{"exit SOUT 0", "exit NORT 0"}}, [](Database &db) { db.locations[1].exits[0].word = 1; }},
	{"exit added",
         {{"  exit NORT 1\n", "  exit NORT 1\n  exit SOUT 1\n"}},
         [](Database &db) {
		 db.locations[0].exits.push_back({2, 1});
	 }},
	{"exit removed", {{"  exit SOUT 0\n", ""}}, [](Database &db) { db.locations[1].exits.clear(); }},
	{"location added",
         {{"  exit SOUT 0\n", "  exit SOUT 0\n\nlocation 2 A cave.\n  exit =9 1\n"}},
         [](Database &db) {
		 db.locations.push_back({text("A cave."), {{9, 1}}});
	 }},
	{"object start changed",
         {{"object 0 1 A lamp", "object 0 worn A lamp"}},
         [](Database &db) { db.objects[0].start = 253; }},
	{"object added",
         {{"object 1 carried A coin\n", "object 1 carried A coin\nobject 2 255 A map\n"}},
         [](Database &db) {
		 db.objects.push_back({text("A map"), 255});
	 }},
	{"object removed", {{"object 1 carried A coin\n", ""}}, [](Database &db) { db.objects.pop_back(); }},
	{"entry changed",
         {{"  do MESSAGE 1\n", "  do MESSAGE 0\n"}},
         [](Database &db) { db.actions[0].actions[3] = 0; }},
	{"entry added",
         {{"\nstatus * *", "\naction NORT *\n  do 40\n  do DESC\n\nstatus * *"}},
         [](Database &db) {
		 db.actions.push_back({1, 255, {}, {40, 1}});
	 }},
	{"entry removed",
         {{"status * *\n  if AT 1\n  do MESSAGE 0\n\n", ""}},
         [](Database &db) { db.statuses.clear(); }},
	{"colour changed", {{"border-color 4", "border-color 20"}}, [](Database &db) { db.border_color = 20; }},
	{"portable count changed", {{"portable 1", "portable 2"}}, [](Database &db) { db.portable = 2; }},
};

// What a fresh layout writes for one table of a database.
std::size_t table_size(const Database &db, int t)
{
	Bytes image(header::size, 0);
	lay_table(image, edt80, db, t);
	return image.size() - header::size;
}

// Nothing before the image changes, nor the header's unused byte; every
// table left as it was stays where it stood, and the image grows by no
// more than the fresh size of the tables that changed.
void expect_host_kept(const Bytes &host, const Bytes &rebuilt, const Database &before, const Database &after)
{
	constexpr std::size_t fields[table_count] = {
		header::vocabulary,    header::message_texts, header::location_texts,
		header::object_texts,  header::system_texts,  header::movement,
		header::object_starts, header::action_table,  header::status_table,
	};
	ASSERT_GE(rebuilt.size(), edt80.header_at + header::size);
	for (std::size_t p = 0; p <= edt80.header_at; p++)
		ASSERT_EQ(rebuilt[p], host[p]) << "file offset " << p;
	std::size_t bound = host.size();
	for (int t = 0; t < table_count; t++) {
		std::size_t field = edt80.header_at + fields[t];
		if (!same_table(before, after, t))
			bound += table_size(after, t);
		else
			EXPECT_EQ(get_word(rebuilt, field), get_word(host, field)) << "table " << t;
	}
	EXPECT_LE(rebuilt.size(), bound);
}

TEST(Build, EditShowsExactlyItsChange)
{
	const Database base = base_game();
	const Bytes host = edt_file(lay_out(base, edt80), edt80);
	for (const Edit &e : edits) {
		SCOPED_TRACE(e.name);
		Scratch s;
		write_file(s.path("EDT80.EXE"), host);
		std::string source = run_morvel(s, {"--source", "EDT80.EXE"}).out;
		for (const auto &[from, to] : e.replace) {
			std::size_t at = source.find(from);
			ASSERT_NE(at, std::string::npos) << from;
			source.replace(at, from.size(), to);
		}
		ASSERT_EQ(without_warnings(build(s, source, "EDT80.EXE", "rebuilt.exe")), (Result{"", "", 0}));
		std::string got = read_file(s.path("rebuilt.exe"));
		Bytes rebuilt(got.begin(), got.end());
		Database want = base;
		e.change(want);
		expect_host_kept(host, rebuilt, base, want);

		Views wanted = views_of(edt_file(lay_out(want, edt80), edt80)), made = views_of(rebuilt);
		EXPECT_EQ(made.listing, wanted.listing);
		EXPECT_EQ(made.doc, wanted.doc);
		EXPECT_EQ(body(run_morvel(s, {"--source", "rebuilt.exe"}).out), body(source));
	}
}

// The sample's source gives back both of its files, and built onto a
// host of the other variant holding another game, that variant's file of
// the sample: the same document but for what names the file and variant.
TEST(Build, SampleRoundTripsAndPorts)
{
	Scratch s;
	for (const char *name : {"EDT80.EXE", "EDT40.EXE"})
		std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/" + name, s.path(name));
	std::string source = expect_identity(s, "EDT80.EXE");
	EXPECT_EQ(body(expect_identity(s, "EDT40.EXE")), body(source));

	Database other;
	other.messages = {text("Another game.")};
	write_file(s.path("other40.exe"), edt_file(lay_out(other, edt40), edt40));
	ASSERT_EQ(without_warnings(build(s, source, "other40.exe", "ported.exe")), (Result{"", "", 0}));
	Export ported = export_file(s, "ported.exe"), sample = export_file(s, "EDT80.EXE");
	EXPECT_EQ(ported.doc["variant"], "EDT40");
	EXPECT_EQ(ported.doc["screen_width"], 40);
	for (const char *key : {"file", "variant", "screen_width", "image"}) {
		ported.doc.erase(key);
		sample.doc.erase(key);
	}
	EXPECT_EQ(ported.doc, sample.doc);
	std::string listing = run_morvel(s, {"ported.exe"}).out,
		    golden = read_file(std::string(GOLDEN_DIR) + "/sample40.txt");
	EXPECT_EQ(listing.substr(listing.find("AdventureWriter")), golden.substr(golden.find("AdventureWriter")));
}

// Damaged files: what the source salvages builds into a sound file that
// holds every salvaged item unchanged, placeholders after them.
struct Damage {
	const char *name;
	std::function<void(Bytes &)> harm;
};

std::size_t pointer_of(const Bytes &image, std::size_t field)
{
	return get_word(image, field) - edt80.data_address;
}

constexpr std::uint16_t far_away = 0xfff0;

const Damage damages[] = {
	{"message pointer out of range",
         [](Bytes &i) { put_word(i, pointer_of(i, header::message_texts) + 2, far_away); }},
	{"location texts out of range", [](Bytes &i) { put_word(i, header::location_texts, far_away); }},
	{"object text out of range", [](Bytes &i) { put_word(i, pointer_of(i, header::object_texts) + 2, far_away); }},
	{"system text runs off the image",
         [](Bytes &i) {
		 i.push_back(200);
		 put_word(i, pointer_of(i, header::system_texts), address(edt80, i.size() - 1));
	 }},
	{"movement out of range", [](Bytes &i) { put_word(i, header::movement, far_away); }},
	{"movement runs off the image",
         [](Bytes &i) {
		 put_word(i, pointer_of(i, header::movement), address(edt80, i.size() - 1));
		 i.back() = 1;
	 }},
	{"object starts out of range", [](Bytes &i) { put_word(i, header::object_starts, far_away); }},
	{"vocabulary runs off the image",
         [](Bytes &i) { put_word(i, header::vocabulary, address(edt80, i.size() - 3)); }},
	{"conditions out of range", [](Bytes &i) { put_word(i, pointer_of(i, header::action_table) + 2, far_away); }},
	{"status table out of range", [](Bytes &i) { put_word(i, header::status_table, far_away); }},
	{"image ends inside the header", [](Bytes &i) { i.resize(5); }},
};

std::multiset<std::string> lines_of(const std::string &text)
{
	std::multiset<std::string> lines;
	for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
		end = text.find('\n', at);
		lines.insert(text.substr(at, end - at));
	}
	return lines;
}

// What the repair builds for an item the damaged document has lost:
// an empty text, exits or list.
nlohmann::json placeholder_of(const std::string &table, nlohmann::json item)
{
	if (item.is_null())
		return table == "movement"
		               ? nlohmann::json::array()
		               : nlohmann::json{{"text", ""}, {"inverse", nlohmann::json::array()}, {"end", "mark"}};
	for (const char *list : {"conditions", "actions"})
		if (item.is_object() && item.contains(list) && item[list].is_null())
			item[list] = nlohmann::json::array();
	return item;
}

// Each list of the damaged document is where the rebuilt one begins, each
// lost item a placeholder.
void expect_salvaged(const nlohmann::json &damaged, const nlohmann::json &rebuilt)
{
	for (const table_row &t : tables) {
		const nlohmann::json &d = damaged[t.key], &r = rebuilt[t.key];
		if (!d.is_array()) {
			if (!d.is_null()) {
				EXPECT_EQ(d, r) << t.key;
			}
			continue;
		}
		ASSERT_LE(d.size(), r.size()) << t.key;
		for (std::size_t k = 0; k < d.size(); k++)
			EXPECT_EQ(placeholder_of(t.key, d[k]), r[k]) << t.key << " " << k;
	}
}

TEST(Build, RepairsADamagedFile)
{
	for (const Damage &d : damages) {
		SCOPED_TRACE(d.name);
		Scratch s;
		Bytes image = lay_out(base_game(), edt80);
		d.harm(image);
		write_file(s.path("EDT80.EXE"), edt_file(image, edt80));
		Export damaged = export_file(s, "EDT80.EXE");
		ASSERT_EQ(damaged.run.status, 1);
		Result source = run_morvel(s, {"--source", "EDT80.EXE"});
		EXPECT_EQ(source.status, 1);
		EXPECT_EQ(lines_of(source.err), lines_of(damaged.run.err));
		ASSERT_EQ(without_warnings(build(s, source.out, "EDT80.EXE", "repaired.exe")), (Result{"", "", 0}));
		Result named = run_morvel(s, {"--source", "--names", "EDT80.EXE"});
		EXPECT_EQ(named.status, 1);
		EXPECT_EQ(without_warnings(build(s, named.out, "EDT80.EXE", "named.exe")), (Result{"", "", 0}));
		EXPECT_TRUE(read_file(s.path("named.exe")) == read_file(s.path("repaired.exe")))
			<< "the placeholders written with names repair the file otherwise";
		Export repaired = export_file(s, "repaired.exe");
		EXPECT_EQ(repaired.run.status, 0);
		EXPECT_EQ(repaired.doc["errors"], nlohmann::json::array());
		expect_salvaged(damaged.doc, repaired.doc);
		expect_identity(s, "repaired.exe");
	}
}

// Placeholders keep the numbering: message 1 could not be read, so it is
// written empty, and message 2 keeps its number and its text.
TEST(Build, PlaceholdersKeepNumbers)
{
	Scratch s;
	Database db = base_game();
	db.messages.push_back(text("Third."));
	Bytes image = lay_out(db, edt80);
	put_word(image, pointer_of(image, header::message_texts) + 2, far_away);
	write_file(s.path("EDT80.EXE"), edt_file(image, edt80));
	std::string source = run_morvel(s, {"--source", "EDT80.EXE"}).out;
	EXPECT_NE(source.find("message 0 {Welcome} to the hut.\n"
	                      "# The text of message 1 could not be read: out-of-range pointer at image offset " +
	                      std::to_string(far_away - edt80.data_address) + "\nmessage 1\nmessage 2 Third.\n"),
	          std::string::npos)
		<< source;
}

// A table that no free room holds and the appended layout would put past
// the 16-bit addresses makes the whole database laid out afresh.
TEST(Build, LaysOutAfreshWhenAppendingPassesTheAddresses)
{
	Scratch s;
	Database db = base_game();
	std::size_t room = address_limit(edt80) - 40 - lay_out(db, edt80).size();
	db.system_messages.push_back(text(std::string(room - 3, 'x'))); // its pointer, its end byte
	Bytes image = lay_out(db, edt80);
	ASSERT_EQ(image.size(), address_limit(edt80) - 40);
	write_file(s.path("EDT80.EXE"), edt_file(image, edt80));
	std::string source = run_morvel(s, {"--source", "EDT80.EXE"}).out;
	source.replace(source.find("You take it."), 12, "You take the lamp from its hook.");
	ASSERT_EQ(without_warnings(build(s, source, "EDT80.EXE", "rebuilt.exe")), (Result{"", "", 0}));
	db.messages[1] = text("You take the lamp from its hook.");
	Bytes want = edt_file(lay_out(db, edt80), edt80);
	EXPECT_TRUE(read_file(s.path("rebuilt.exe")) == std::string(want.begin(), want.end()));
}

// A kept table that lies in the header reads otherwise once a changed
// table's pointer there is rewritten; it is then written afresh too.
TEST(Build, TableInTheHeaderMovesWithIt)
{
	Scratch s;
	Bytes image = lay_out(base_game(), edt80);
	put_word(image, header::status_table, address(edt80, header::object_texts));
	write_file(s.path("EDT80.EXE"), edt_file(image, edt80));
	Export before = export_file(s, "EDT80.EXE");
	ASSERT_EQ(before.run.status, 0);
	ASSERT_GT(before.doc["status_table"].size(), 0u);
	std::string source = run_morvel(s, {"--source", "EDT80.EXE"}).out;
	source.replace(source.find("A coin"), 6, "A gold coin");
	ASSERT_EQ(without_warnings(build(s, source, "EDT80.EXE", "rebuilt.exe")), (Result{"", "", 0}));
	Export after = export_file(s, "rebuilt.exe");
	EXPECT_EQ(after.doc["status_table"], before.doc["status_table"]);
	EXPECT_EQ(after.doc["objects"][1]["text"], "A gold coin");
	EXPECT_EQ(after.doc["errors"], nlohmann::json::array());
}

struct BuildError {
	const char *name;
	const char *source;
	std::vector<std::string> args; // after the source
	std::string err;
	const char *as = "game.txt"; // the source's name on the command line
};

// Sources that fail, a host that is no EDT file, an output that would
// overwrite an input: one message each, status 1, OUT as it was.
TEST(Build, FailsWithoutTouchingOut)
{
	// Texts that differ, so that each is stored; the first that passes the
	// addresses is named at its line.
	std::string too_big = "word * 255\n";
	Database big;
	for (int i = 0; i < 250; i++) {
		std::string t = std::to_string(1000 + i) + std::string(246, 'x');
		too_big += "message " + std::to_string(i) + " " + t + "\n";
		big.messages.push_back(text(t));
	}
	big.vocabulary = {{"*", 255}};
	Bytes laid(header::size);
	for (int t = 0; t < table_count; t++)
		lay_table(laid, edt80, big, t);
	std::string over = std::to_string(laid.size() - address_limit(edt80));
	std::size_t first_out = 0;
	while (header::size + 5 + 2 * 250 + 251 * (first_out + 1) <= address_limit(edt80))
		first_out++;
	const BuildError cases[] = {
		{"source errors",
	         "word * 255\nmessage 1 a\nlocation 0 b\n  exit GO 0\n",
	         {"--host", "EDT80.EXE"},
	         "game.txt:2:9: expected message 0, not 1\ngame.txt:4:8: unknown word 'GO'\n"},
		{"too large",
	         too_big.c_str(),
	         {"--host", "EDT80.EXE"},
	         "game.txt:" + std::to_string(first_out + 2) + ":1: message " + std::to_string(first_out) +
	                 " does not fit: the database is " + over +
	                 " bytes too large for the 16-bit game addresses of EDT80.EXE\n"},
		{"host not an EDT file",
	         "word * 255\n",
	         {"--host", "zeros.bin"},
	         "zeros.bin is not an editor file: it holds no signature of EDT80.EXE or EDT40.EXE\n"},
		{"host cut before the signature",
	         "word * 255\n",
	         {"--host", "short.exe"},
	         "short.exe is not an editor file: it holds no signature of EDT80.EXE or EDT40.EXE\n"},
		{"host cut before its database",
	         "word * 255\n",
	         {"--host", "cut.exe"},
	         "cut.exe ends before its database, at byte 11000\n"},
		{"host missing",
	         "word * 255\n",
	         {"--host", "none.exe"},
	         "Cannot read none.exe: No such file or directory\n"},
		{"host a folder", "word * 255\n", {"--host", "."}, "Cannot read .: Is a directory\n"},
		{"source missing",
	         nullptr,
	         {"--host", "EDT80.EXE"},
	         "Cannot read none.txt: No such file or directory\n"},
		{"source a folder", "word * 255\n", {"--host", "EDT80.EXE"}, "Cannot read .: Is a directory\n", "."},
		{"source an editor file",
	         "word * 255\n",
	         {"--host", "game.txt"},
	         "EDT80.EXE is an editor file, not a game source: give it as --host\n",
	         "EDT80.EXE"},
		{"out is the host",
	         "word * 255\n",
	         {"--host", "EDT80.EXE", "-o", "./EDT80.EXE"},
	         "Cannot write ./EDT80.EXE: it is the host file\n"},
		{"out is the source",
	         "word * 255\n",
	         {"--host", "EDT80.EXE", "-o", "game.txt"},
	         "Cannot write game.txt: it is the source file\n"},
		{"out in no folder",
	         "word * 255\n",
	         {"--host", "EDT80.EXE", "-o", "none/out.exe"},
	         "Cannot write none/out.exe: No such file or directory\n"},
		{"out a folder",
	         "word * 255\n",
	         {"--host", "EDT80.EXE", "-o", "."},
	         "Cannot write .: Is a directory\n"},
	};
	const Bytes host = edt_file(lay_out(base_game(), edt80), edt80);
	for (const BuildError &c : cases) {
		SCOPED_TRACE(c.name);
		Scratch s;
		write_file(s.path("EDT80.EXE"), host);
		write_file(s.path("out.exe"), Bytes{1, 2, 3});
		write_file(s.path("zeros.bin"), Bytes(20000, 0));
		write_file(s.path("short.exe"), Bytes(host.begin(), host.begin() + 6000));
		write_file(s.path("cut.exe"), Bytes(host.begin(), host.begin() + 11000));
		std::string text = c.source != nullptr ? c.source : "";
		if (c.source != nullptr)
			write_file(s.path("game.txt"), Bytes(text.begin(), text.end()));
		std::vector<std::string> args = {"--build", c.source != nullptr ? c.as : "none.txt"};
		args.insert(args.end(), c.args.begin(), c.args.end());
		if (std::find(args.begin(), args.end(), "-o") == args.end())
			args.insert(args.end(), {"-o", "out.exe"});
		EXPECT_EQ(run_morvel(s, args), (Result{"", c.err, 1}));
		EXPECT_EQ(read_file(s.path("out.exe")), std::string("\x01\x02\x03"));
		EXPECT_TRUE(read_file(s.path("EDT80.EXE")) == std::string(host.begin(), host.end()));
		if (c.source != nullptr) {
			EXPECT_EQ(read_file(s.path("game.txt")), text);
		}
		std::size_t files = 0;
		for (auto &entry : std::filesystem::directory_iterator(s.dir))
			files += entry.path().filename().string().starts_with(".morvel-") ? 100 : 1;
		EXPECT_EQ(files, c.source != nullptr ? 6u : 5u) << "a file was left behind";
	}
}

// Databases at the corners of what a file can hold, each of which must
// come back byte for byte from its own source.
struct OddCase {
	const char *name;
	std::function<Bytes()> image;
};

Database with(std::function<void(Database &)> change)
{
	Database db = base_game();
	change(db);
	return db;
}

const OddCase odd_cases[] = {
	{"texts ended by a stored 0, more counted",
         [] {
		 return lay_out(with([](Database &db) {
					db.messages = {text("one"), chars("two") + Bytes{0}, {}, {}};
					db.locations[0].description = chars("hut") + Bytes{0};
					db.locations[1].description = {};
					db.objects[0].description = Bytes{0};
					db.objects[1].description = {};
					db.system_messages = {inverse("x") + Bytes{0}};
				}),
	                        edt80);
	 }},
	{"odd words",
         [] {
		 return lay_out(
			 with([](Database &db) {
				 db.vocabulary = {{"G O", 1}, {"\xff\x80\x01", 2},         {"    ", 3}, {"=5", 4},
		                                  {"G O", 5}, {std::string("A\0B", 3), 6}, {"\\{}", 7}, {"#", 8},
		                                  {"*", 255}};
				 db.locations[0].exits = {{1, 1}, {5, 2}, {4, 3}, {3, 4}, {6, 255}, {8, 0}, {99, 0}};
				 db.actions = {{5, 4, {}, {}}, {8, 7, {}, {}}, {99, 2, {}, {}}};
			 }),
			 edt80);
	 }},
	{"odd texts",
         [] {
		 return lay_out(with([](Database &db) {
					std::string long_one;
					for (int k = 0; k < 40; k++)
						long_one += "word" + std::to_string(k) + (k % 7 == 0 ? "  " : " ");
					db.messages = {text(" lead and trail "),
		                                       text("runs   of\x01\x1b[2J\x7f blanks"),
		                                       text("{braces} \\ back"),
		                                       text(long_one),
		                                       inverse("inverse ") + chars("blank") + inverse(" at a break ") +
		                                               text("x"),
		                                       chars("open at the end ") + inverse("stretch") +
		                                               Bytes{inverse_end_mark},
		                                       chars("") + Bytes{inverse_end_mark},
		                                       text("   "),
		                                       inverse(" ") + text(" "),
		                                       text("")};
				}),
	                        edt80);
	 }},
	{"unnamed codes and odd values",
         [] {
		 return lay_out(with([](Database &db) {
					db.text_color = 200;
					db.screen_color = 16;
					db.border_color = 255;
					db.portable = 255;
					db.objects[0].start = 255;
					db.objects[1].start = 252;
					db.locations[1].exits = {{2, 255}};
					db.actions = {{7,
		                                       255,
		                                       {16, 9, 36, 255, 48, 1, 2, 49, 254, 13, 255, 255},
		                                       {33, 254, 0, 25, 255, 1}}};
				}),
	                        edt80);
	 }},
	{"empty tables",
         [] {
		 Database db;
		 db.vocabulary = {{"*", 255}};
		 return lay_out(db, edt40);
	 }},
	{"full tables",
         [] {
		 Database db = base_game();
		 db.messages.assign(255, text("m"));
		 db.locations.assign(255, Location{text("l"), {{1, 0}}});
		 db.objects.assign(255, Object{text("o"), 3});
		 db.system_messages.assign(255, Bytes{0});
		 return lay_out(db, edt80);
	 }},
	{"shared lists, tables that overlap, bytes between and after",
         [] {
		 Database db = base_game();
		 db.actions.push_back({2, 1, {5, 1}, {}});
		 Bytes image = lay_out(db, edt80);
		 std::size_t actions = pointer_of(image, header::action_table);
		 put_word(image, actions + 6, get_word(image, actions + 2));
		 put_word(image, pointer_of(image, header::message_texts), address(edt80, header::vocabulary));
		 put_word(image, pointer_of(image, header::system_texts) + 2,
	                  get_word(image, pointer_of(image, header::system_texts)));
		 image[0] = 99;
		 return image + Bytes{1, 2, 3, 0, 255};
	 }},
};

TEST(Build, OddDatabasesComeBackWhole)
{
	for (const OddCase &c : odd_cases) {
		SCOPED_TRACE(c.name);
		Scratch s;
		Bytes image = c.image();
		write_file(s.path("EDT80.EXE"), edt_file(image, c.name == std::string("empty tables") ? edt40 : edt80));
		expect_identity(s, "EDT80.EXE");
	}
}

}

namespace {

std::string replaced(std::string source, const std::string &from, const std::string &to)
{
	std::size_t at = source.find(from);
	EXPECT_NE(at, std::string::npos) << from;
	return at == std::string::npos ? source : source.replace(at, from.size(), to);
}

// Edit after edit, texts of three tables growing and shrinking: the file
// stays within the host's size and the fresh size of each changed table,
// and every cycle reads clean and gives back its database.
TEST(Build, CyclesDoNotGrow)
{
	Scratch s;
	std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/EDT80.EXE", s.path("game.exe"));
	const std::size_t host_size = std::filesystem::file_size(s.path("game.exe"));
	const std::string original = run_morvel(s, {"--source", "game.exe"}).out;
	const int changed[] = {message_table, location_text_table, object_text_table};
	for (int k = 1; k <= 30; k++) {
		SCOPED_TRACE("cycle " + std::to_string(k));
		std::string source = replaced(original, "The cottage door is locked.",
		                              "The cottage door is locked." + std::string(k * 7 % 11 * 5, '!'));
		source = replaced(source, "An iron stair winds up into the dark.",
		                  "An iron stair winds up" + std::string(k * 5 % 7 * 6, '.'));
		if (k % 3 == 0)
			source = replaced(source, "A brass key", "A brass key" + std::string(k % 4 * 9, '?'));
		ASSERT_EQ(build(s, source, "game.exe", "next.exe"), (Result{"", "", 0}));
		std::filesystem::rename(s.path("next.exe"), s.path("game.exe"));
		Database db = parse_game(std::string_view(source), "game.txt");
		std::size_t bound = host_size;
		for (int t : changed)
			bound += table_size(db, t);
		EXPECT_LE(std::filesystem::file_size(s.path("game.exe")), bound);
		Export e = export_file(s, "game.exe");
		EXPECT_EQ(e.run.status, 0);
		EXPECT_EQ(e.doc["errors"], nlohmann::json::array());
		Database back = parse_game(std::string_view(run_morvel(s, {"--source", "game.exe"}).out), "back");
		for (int t = 0; t < table_count; t++)
			EXPECT_TRUE(same_table(back, db, t)) << "table " << t;
	}
}

// --compact lays the same database out afresh: the same document but for
// what says where the file and its tables lie.
TEST(Build, CompactKeepsTheDocument)
{
	Scratch s;
	std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/EDT80.EXE", s.path("EDT80.EXE"));
	std::string source = replaced(run_morvel(s, {"--source", "EDT80.EXE"}).out, "The cottage door is locked.",
	                              "The cottage door is locked fast.");
	ASSERT_EQ(build(s, source, "EDT80.EXE", "grown.exe"), (Result{"", "", 0}));
	ASSERT_EQ(run_morvel(s, {"--build", "game.txt", "--host", "grown.exe", "--compact", "-o", "compact.exe"}),
	          (Result{"", "", 0}));
	Export grown = export_file(s, "grown.exe"), compact = export_file(s, "compact.exe");
	EXPECT_LT(std::filesystem::file_size(s.path("compact.exe")), std::filesystem::file_size(s.path("grown.exe")));
	for (Export *e : {&grown, &compact}) {
		e->doc.erase("file");
		e->doc.erase("image");
	}
	EXPECT_EQ(compact.doc, grown.doc);
	Database db = parse_game(std::string_view(source), "game.txt");
	Bytes want = edt_file(lay_out(db, edt80), edt80);
	std::string got = read_file(s.path("compact.exe"));
	EXPECT_TRUE(got.substr(edt80.header_at + 1) == std::string(want.begin() + edt80.header_at + 1, want.end()));
}

// Laid out afresh, what is stored once stays so: 400 entries that share
// one list of 100 conditions, texts that repeat, and entries at successive
// bytes of one long list, fit as they did.
// The hash that finds stored items, taken eight bytes a step, is the
// plain byte-by-byte sum, from either end, whatever the length.
TEST(Build, ItemHashIsThePlainSum)
{
	constexpr std::uint64_t step = 0x100000001b3;
	for (std::size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 64, 1001}) {
		builder::Bytes bytes(n);
		for (std::size_t k = 0; k < n; k++)
			bytes[k] = static_cast<std::uint8_t>(k * 37 + 255);
		std::uint64_t first = 0, last = 0;
		for (std::size_t k = n; k-- > 0;)
			first = first * step + bytes[k] + 1;
		for (std::uint8_t c : bytes)
			last = last * step + c + 1;
		EXPECT_EQ(builder::bytes_hash(bytes, false), first) << n;
		EXPECT_EQ(builder::bytes_hash(bytes, true), last) << n;
	}
}

TEST(Build, SharedListsAndTextsFitAfresh)
{
	Scratch s;
	std::string source = "word GET 7\nword * 255\nlocation 0 Here.\n";
	for (int i = 0; i < 255; i++)
		source += "object " + std::to_string(i) + " 0 The same old thing.\n";
	for (int i = 0; i < 400; i++) {
		source += "\naction GET *\n";
		for (int c = 0; c < 100; c++)
			source += "  if CHANCE " + std::to_string(c) + "\n";
		source += "  do OK\n";
	}
	write_file(s.path("EDT80.EXE"), edt_file(lay_out(Database{}, edt80), edt80));
	ASSERT_EQ(build(s, source, "EDT80.EXE", "shared.exe"), (Result{"", "", 0}));
	EXPECT_LT(std::filesystem::file_size(s.path("shared.exe")), edt80.header_at + 4000);
	Export e = export_file(s, "shared.exe");
	EXPECT_EQ(e.doc["action_table"].size(), 400u);
	EXPECT_EQ(e.doc["objects"][254]["text"], "The same old thing.");

	// Entries at successive bytes of one list of 1,200 bytes, the shortest
	// first, which stored one by one would pass the addresses twice over.
	Database db;
	db.vocabulary = {{"GET", 7}, {"*", 255}};
	db.actions.push_back({7, 255, {}, {}});
	Bytes image = lay_out(db, edt80);
	std::size_t list = image.size();
	for (int c = 0; c < 600; c++)
		image = image + Bytes{10, 50}; // CHANCE 50
	image = image + Bytes{255, 255};
	std::size_t table = image.size();
	for (std::size_t e = 0; e < 100; e++)
		image = image + Bytes{7, 255, 0, 0};
	image.push_back(0);
	for (std::size_t e = 0; e < 100; e++)
		put_word(image, table + 4 * e + 2, address(edt80, list + 2 * (99 - e))); // the shortest first
	put_word(image, header::action_table, address(edt80, table));
	write_file(s.path("long.exe"), edt_file(image, edt80));
	std::string long_source = run_morvel(s, {"--source", "long.exe"}).out;
	ASSERT_EQ(build(s, long_source, "EDT80.EXE", "again.exe"), (Result{"", "", 0}));
	EXPECT_LT(std::filesystem::file_size(s.path("again.exe")), edt80.header_at + image.size());
	EXPECT_EQ(export_file(s, "again.exe").doc["action_table"], export_file(s, "long.exe").doc["action_table"]);
}

}

// Entries at bytes of one run of EQ codes, whose reads from different
// offsets end at different 255s: a list then runs on past the end of
// another, so that neither holds the other, yet they overlap. Laid out
// afresh with a copy of each, they would not fit; shared, they do. Each
// 255 begins the lists of offsets first to last after it.
Bytes overlapping_lists_image(int runs, std::size_t first, std::size_t last)
{
	Database db;
	db.vocabulary = {{"GET", 7}, {"*", 255}};
	db.actions.push_back({7, 255, {}, {}});
	Bytes image = lay_out(db, edt80);
	std::size_t run = image.size();
	std::vector<std::size_t> ends;
	std::uint32_t x = 1;
	for (int i = 0; i < runs; i++) {
		x = x * 1103515245 + 12345;
		ends.push_back(image.size());
		image.push_back(255);
		image.resize(image.size() + 39 + 3 * (x >> 16 & 7), 13); // EQ takes two parameters
	}
	image = image + Bytes{255, 255, 255, 255};
	std::size_t table = image.size();
	for (std::size_t end : ends)
		for (std::size_t d = first; d <= last; d++) {
			image = image + Bytes{7, 255, 0, 0};
			put_word(image, image.size() - 2, address(edt80, end + d));
		}
	image.push_back(0);
	put_word(image, header::action_table, address(edt80, table));
	EXPECT_LT(table - run, address_limit(edt80) * 2 / 3);
	return image;
}

TEST(Build, OverlappingListsFitAfresh)
{
	// Successive bytes; and one list a run, whose source the fuzzer's
	// output bound takes whole.
	for (Bytes image : {overlapping_lists_image(560, 1, 3), overlapping_lists_image(640, 3, 3)}) {
		Scratch s;
		write_file(s.path("lists.exe"), edt_file(image, edt80));
		seed::keep_if_asked(image, edt80, seed::source_view);
		Result source = run_morvel(s, {"--source", "lists.exe"});
		ASSERT_EQ(source.status, 0) << source.err;
		ASSERT_NE(source.out.find("action GET *"), std::string::npos);
		write_file(s.path("game.txt"), Bytes(source.out.begin(), source.out.end()));
		write_file(s.path("EDT80.EXE"), edt_file(lay_out(Database{}, edt80), edt80));
		write_file(s.path("EDT40.EXE"), edt_file(lay_out(Database{}, edt40), edt40));
		const std::vector<std::string> builds[] = {
			{"--build", "game.txt", "--host", "lists.exe", "--compact", "-o", "compact.exe"},
			{"--build", "game.txt", "--host", "EDT80.EXE", "-o", "onto.exe"},
			{"--build", "game.txt", "--host", "EDT40.EXE", "-o", "ported.exe"},
		};
		for (const std::vector<std::string> &b : builds) {
			SCOPED_TRACE(b.back());
			ASSERT_EQ(run_morvel(s, b), (Result{"", "", 0}));
			EXPECT_LE(std::filesystem::file_size(s.path(b.back())), edt80.header_at + image.size());
			EXPECT_EQ(run_morvel(s, {"--check", b.back()}), run_morvel(s, {"--check", "lists.exe"}));
			EXPECT_TRUE(body(run_morvel(s, {"--source", b.back()}).out) == body(source.out));
		}
	}
}
