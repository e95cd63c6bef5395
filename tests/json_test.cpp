// The JSON export: the sample game's document against its golden copy and
// back to the sample's listings, the items as the document describes them,
// damaged databases whose every readable table is kept, and files that
// fail before anything is loaded. Every document is also given to an
// independent parser. After changing the sample or the document, export
// it afresh from the build's sample folder, for example
//   cd build/sample && ../morvel --json EDT80.EXE > ../../tests/golden/sample80.json
// and read the differences before keeping them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "damage.h"
#include "json_render.h"
#include "support.h"

namespace {

using nlohmann::json;

std::string golden(const std::string &name)
{
	return read_file(std::string(GOLDEN_DIR) + "/" + name);
}

Export export_image(const Bytes &image, const Variant &v = edt80)
{
	Scratch s;
	write_file(s.path(v.file_name), edt_file(image, v));
	Export e = export_file(s, v.file_name);
	EXPECT_TRUE(e.independent) << "an independent parser rejects the document:\n" << e.run.out;
	return e;
}

const char *const document_keys[] = {
	"format",        "version",      "file",         "variant",          "screen_width",    "image",
	"vocabulary",    "messages",     "locations",    "objects",          "system_messages", "movement",
	"object_starts", "action_table", "status_table", "portable_objects", "colors",          "errors",
};

TEST(Json, SampleDocumentMatchesGoldenAndGivesBackItsListings)
{
	Scratch s;
	for (const char *file : {"EDT80.EXE", "EDT40.EXE"})
		std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/" + file, s.path(file));
	Export e = export_file(s, "EDT80.EXE");
	EXPECT_EQ(e.run, (Result{golden("sample80.json"), "", 0}));
	EXPECT_TRUE(e.independent);
	ASSERT_FALSE(e.doc.is_discarded());
	std::vector<std::string> keys;
	nlohmann::ordered_json in_order = nlohmann::ordered_json::parse(e.run.out);
	for (const auto &item : in_order.items())
		keys.push_back(item.key());
	EXPECT_EQ(keys, std::vector<std::string>(std::begin(document_keys), std::end(document_keys)));
	EXPECT_EQ(e.doc["image"], (json{{"file_offset", 11156},
	                                {"address", 6244},
	                                {"size", std::filesystem::file_size(s.path("EDT80.EXE")) - 11156}}));
	EXPECT_EQ(render_listing(e.doc, false), golden("sample80.txt"));
	EXPECT_EQ(render_listing(e.doc, true), golden("sample80-i.txt"));

	Export narrow = export_file(s, "EDT40.EXE");
	EXPECT_EQ(narrow.run.status, 0);
	EXPECT_TRUE(narrow.independent);
	ASSERT_FALSE(narrow.doc.is_discarded());
	EXPECT_EQ(narrow.doc["variant"], "EDT40");
	EXPECT_EQ(render_listing(narrow.doc, false), golden("sample40.txt"));
	EXPECT_EQ(render_listing(narrow.doc, true), golden("sample40-i.txt"));
}

// What the listing shows by its own rules, the document gives as data.
TEST(Json, ItemsHoldTheStoredValues)
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {std::string("\xc8") + "\x01" + "Z ", 2}, {"*END", 255}};
	db.messages = {inverse("AB") + inverse("C") + chars("d") + inverse("E") + Bytes{end_mark},
	               chars("go") + Bytes{inverse_end_mark}, chars("cut") + Bytes{0}, text("never read")};
	db.objects = {{text("lamp"), 252}, {text("coat"), 253}, {text("key"), 254}, {text("oil"), 255}};
	db.actions = {{2, 1, {49, 13, 255, 200}, {33, 29, 1, 2}}};
	db.text_color = 16;
	db.screen_color = 255;
	db.border_color = 15;
	Export e = export_image(lay_out(db, edt80));
	EXPECT_EQ(e.run.err, "");
	EXPECT_EQ(e.run.status, 0);
	ASSERT_FALSE(e.doc.is_discarded());
	EXPECT_EQ(e.doc["vocabulary"][1], (json{{"word", "\u00c8\u0001Z "}, {"number", 2}}));
	EXPECT_EQ(e.doc["messages"], json::parse(R"([
		{"text": "ABCdE", "inverse": [[0, 3], [4, 5]], "end": "mark"},
		{"text": "go", "inverse": [], "end": "inverse mark"},
		{"text": "cut", "inverse": [], "end": "zero"}])"));
	EXPECT_EQ(e.doc["object_starts"], json::parse(R"([
		{"state": "not created"}, {"state": "worn"}, {"state": "carried"}, {"location": 255}])"));
	EXPECT_EQ(e.doc["action_table"], json::parse(R"([{"verb": 2, "noun": 1,
		"conditions": [{"code": 49, "name": null, "parameters": []},
		               {"code": 13, "name": "EQ", "parameters": [255, 200]}],
		"actions": [{"code": 33, "name": null, "parameters": []},
		            {"code": 29, "name": "PLUS", "parameters": [1, 2]}]}])"));
	EXPECT_EQ(e.doc["colors"], json::parse(R"({"border": {"number": 15, "name": "white"},
		"screen": {"number": 255, "name": null}, "text": {"number": 16, "name": null}})"));
}

// Texts are read and written sixteen characters at a time: every
// character, inverse runs that meet the edges of those sixteen and of the
// reader's longer blocks, and ends at each length around them come back
// whole, in the listing given back from the document too.
TEST(Json, TextsComeBackWholeAcrossTheEdgesOfTheirReading)
{
	std::string every;
	for (int c = 1; c < 128; c++)
		every += static_cast<char>(c);
	Bytes runs;
	const std::pair<std::size_t, std::size_t> inverse_runs[] = {
		{14, 18}, {31, 33}, {48, 64}, {65530, 65545}, {69990, 70000}};
	std::size_t at = 0;
	for (const auto &[from, to] : inverse_runs) {
		runs = runs + chars(std::string(from - at, 'n')) + inverse(std::string(to - from, 'I'));
		at = to;
	}
	Database db;
	db.messages = {text(every), inverse(every.substr(0, 126)) + Bytes{end_mark}, text("long text below")};
	for (std::size_t n : {15, 16, 17, 31, 32, 33})
		db.messages.push_back(chars(std::string(n, 'q')) + Bytes{n % 2 ? inverse_end_mark : end_mark});
	Bytes image = lay_out(db, edt80);
	std::size_t table = get_word(image, header::message_texts) - edt80.data_address;
	put_word(image, table + 2 * 2, address(edt80, append(image, runs + Bytes{inverse_end_mark})));
	EXPECT_EQ(list_image(image, edt80, true).status, 0);

	Export e = export_image(image);
	ASSERT_FALSE(e.doc.is_discarded());
	EXPECT_EQ(e.doc["messages"][0], (json{{"text", every}, {"inverse", json::array()}, {"end", "mark"}}));
	EXPECT_EQ(e.doc["messages"][1]["inverse"], json::parse("[[0, 126]]"));
	EXPECT_EQ(e.doc["messages"][2]["text"].get<std::string>().size(), 70000u);
	EXPECT_EQ(e.doc["messages"][2]["inverse"],
	          json::parse("[[14, 18], [31, 33], [48, 64], [65530, 65545], [69990, 70000]]"));
	EXPECT_EQ(e.doc["messages"][2]["end"], "inverse mark");
	EXPECT_EQ(e.doc["messages"][8],
	          (json{{"text", std::string(33, 'q')}, {"inverse", json::array()}, {"end", "inverse mark"}}));

	// A long text without an end runs to the image's last byte: it is lost,
	// and the texts after it are read through their own pointers.
	Bytes cut_image = lay_out(db, edt80);
	put_word(cut_image, table + 2 * 2, address(edt80, append(cut_image, chars(std::string(45, 'x')))));
	Export cut = export_image(cut_image);
	EXPECT_EQ(cut.run.err,
	          "Out-of-range pointer offset in messages at image offset " + std::to_string(cut_image.size()) + "\n");
	ASSERT_FALSE(cut.doc.is_discarded());
	json kept = e.doc["messages"];
	kept[2] = nullptr;
	EXPECT_EQ(cut.doc["messages"], kept);
}

// The end of an exit list is looked for eight exits at a time: lists of
// every length around that, and destinations of 255, which are no end
// mark, come back whole, each exit in its order.
TEST(Json, ExitsComeBackWholeAcrossTheEdgesOfTheirReading)
{
	Database db;
	json expected = json::array();
	for (std::size_t n : {0, 1, 7, 8, 9, 16, 17}) {
		Location l{text("room"), {}};
		json exits = json::array();
		for (std::size_t k = 0; k < n; k++) {
			auto word = static_cast<std::uint8_t>(1 + k), to = static_cast<std::uint8_t>(k % 2 ? 255 : k);
			l.exits.push_back({word, to});
			exits.push_back({{"word", word}, {"to", to}});
		}
		db.locations.push_back(l);
		expected.push_back(exits);
	}
	Export e = export_image(lay_out(db, edt80));
	EXPECT_EQ(e.run.status, 0);
	ASSERT_FALSE(e.doc.is_discarded());
	EXPECT_EQ(e.doc["movement"], expected);
}

// The damaged table keeps the items before the faulty read. An item that
// the fault loses alone is null, or an entry without the lists it lost,
// and the items after it are there; another fault ends the table. Every
// other table is there in full.
TEST(Json, DamagedTableKeepsWhatItCanAndTheRestIsWhole)
{
	const std::map<std::string, json> lost_alone = {
		{"messages", nullptr},
		{"locations", nullptr},
		{"movement", nullptr},
		{"action_table", {{"verb", 2}, {"noun", 255}, {"conditions", nullptr}, {"actions", nullptr}}},
		{"status_table", {{"verb", 255}, {"noun", 255}, {"conditions", json::array()}, {"actions", nullptr}}},
	};
	Export whole = export_image(lay_out(whole_game(), edt80));
	ASSERT_EQ(whole.run.status, 0);
	for (const Damage &d : damages()) {
		SCOPED_TRACE(d.table);
		Export e = export_image(d.image);
		EXPECT_EQ(e.run.status, 1);
		EXPECT_EQ(e.run.err, "Out-of-range pointer offset in " + std::string(d.table) + " at image offset " +
		                             std::to_string(d.offset) + "\n");
		ASSERT_FALSE(e.doc.is_discarded());
		EXPECT_EQ(e.doc["errors"], (json::array({{{"table", d.table},
		                                          {"message", "Out-of-range pointer offset"},
		                                          {"offset", d.offset},
		                                          {"item", d.kept}}})));
		json kept(whole.doc[d.table].begin(), whole.doc[d.table].begin() + static_cast<long>(d.kept));
		if (auto alone = lost_alone.find(d.table); alone != lost_alone.end()) {
			kept = whole.doc[d.table];
			kept[d.kept] = alone->second;
		}
		EXPECT_EQ(e.doc[d.table], kept);
		for (const std::string key : document_keys) {
			if (key != d.table && key != "image" && key != "errors") {
				EXPECT_EQ(e.doc[key], whole.doc[key]) << key;
			}
		}
	}
}

// Entries at successive bytes of one list that runs to the image's end
// each lose their lists to the same read, the entries after them kept.
TEST(Json, EntriesInsideOneEndlessListEachLoseIt)
{
	Database db;
	db.actions = {{1, 1, {}, {}}, {2, 2, {}, {}}, {3, 3, {}, {}}, {4, 4, {}, {5}}};
	Bytes image = lay_out(db, edt80);
	std::size_t table = get_word(image, header::action_table) - edt80.data_address;
	std::size_t list = append(image, Bytes{4, 0, 4, 0, 4, 0, 4});
	for (std::size_t k = 0; k < 3; k++)
		put_word(image, table + 4 * k + 2, address(edt80, list + k));
	Export e = export_image(image);
	ASSERT_FALSE(e.doc.is_discarded());
	json errors = json::array();
	for (int k = 0; k < 3; k++) {
		EXPECT_EQ(e.doc["action_table"][k],
		          (json{{"verb", k + 1}, {"noun", k + 1}, {"conditions", nullptr}, {"actions", nullptr}}));
		errors.push_back({{"table", "action_table"},
		                  {"message", "Out-of-range pointer offset"},
		                  {"offset", image.size()},
		                  {"item", k}});
	}
	EXPECT_EQ(e.doc["action_table"][3]["actions"], json::parse(R"([{"code":5,"name":"OK","parameters":[]}])"));
	EXPECT_EQ(e.doc["errors"], errors);
}

// An image that ends inside the header: every table faults at its first
// read, each once, in the document's order of keys.
TEST(Json, HeaderCutShortLeavesEveryTableEmpty)
{
	Export e = export_image(Bytes{0, 7, 1});
	EXPECT_EQ(e.run.status, 1);
	ASSERT_FALSE(e.doc.is_discarded());
	const std::pair<const char *, int> faults[] = {
		{"vocabulary", 23},     {"messages", 7},         {"locations", 6},      {"objects", 5},
		{"system_messages", 8}, {"movement", 21},        {"object_starts", 25}, {"action_table", 9},
		{"status_table", 11},   {"portable_objects", 4}, {"colors", 3},
	};
	json errors = json::array();
	std::string err;
	for (const auto &[table, offset] : faults) {
		bool items = std::string(table) != "portable_objects" && std::string(table) != "colors";
		errors.push_back({{"table", table},
		                  {"message", "Out-of-range pointer offset"},
		                  {"offset", offset},
		                  {"item", items ? json(0) : json(nullptr)}});
		err += "Out-of-range pointer offset in " + std::string(table) + " at image offset " +
		       std::to_string(offset) + "\n";
		EXPECT_EQ(e.doc[table], e.doc[table].is_array() ? json::array() : json(nullptr)) << table;
	}
	EXPECT_EQ(e.run.err, err);
	EXPECT_EQ(e.doc["errors"], errors);
	EXPECT_EQ(e.doc["image"]["size"], 3);
	EXPECT_TRUE(e.doc["portable_objects"].is_null());
	EXPECT_TRUE(e.doc["colors"].is_null());
}

// Before the image is loaded there is no document: the listing's message.
TEST(Json, FileThatFailsBeforeLoadingWritesNoDocument)
{
	Bytes signature_only = edt_file(Bytes{}, edt80);
	signature_only.resize(edt80.header_at);
	const struct {
		const char *name;
		Bytes file;
		const char *err;
	} cases[] = {
		{"too short to identify", Bytes(100, 0), "Cannot read block in file\n"},
		{"no signature", Bytes(8000, 0), "Invalid ADVENTUREWRITER file\n"},
		{"ends where the image starts", signature_only, "Cannot read block in file\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Scratch s;
		write_file(s.path("GAME.EXE"), c.file);
		EXPECT_EQ(run_morvel(s, {"--json", "GAME.EXE"}), (Result{"", c.err, 1}));
	}
	Scratch s;
	EXPECT_EQ(run_morvel(s, {"--json", "MISSING.EXE"}), (Result{"", "Unable to load file\n", 1}));
}

}
