// The language server through a client that speaks the protocol to the
// real binary: the life of a session, the answers to malformed input, the
// documents as they are edited, and what each method says of a game.
#include <gtest/gtest.h>

#include <algorithm>

#include "../fuzz/seed.h"
#include "../src/game/game_source.h"
#include "lsp_client.h"
#include "support.h"

namespace {

// Content-Length counts the bytes of the body, not its characters, and a blank line ends the
// header: "[]" becomes "Content-Length: 2", CR LF CR LF, "[]". The malformed cases below use it
// when the framing is right and only the body is wrong.
std::string framed(const std::string &body)
{
	return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(LspSession, LivesFromInitializeToExit)
{
	lsp_client c;
	// A request before initialize is refused with -32002, and the refusal must not spoil the
	// session: the same server is initialized next.
	json early = c.request("textDocument/hover", at("file:///a.game", 0, 0));
	EXPECT_EQ(early["error"]["code"], -32002) << early;
	json init = c.initialize();
	json caps = init["result"]["capabilities"];
	EXPECT_EQ(caps["positionEncoding"], "utf-16");
	EXPECT_EQ(init["result"]["serverInfo"]["name"], "morvel");
	// A second initialize is an invalid request, but it does not end the session, since shutdown
	// is still answered after it.
	EXPECT_EQ(c.request("initialize", {{"capabilities", json::object()}})["error"]["code"], -32600);
	json down = c.request("shutdown", nullptr);
	// The check for the member comes first because operator[] on a json that can be changed adds a
	// missing key as null, so is_null() alone would also accept an answer without a result.
	EXPECT_TRUE(down.contains("result") && down["result"].is_null()) << down;
	// After shutdown the server still reads and answers, but refuses requests with -32600; the
	// exit notification then ends it.
	EXPECT_EQ(c.request("textDocument/hover", at("file:///a.game", 0, 0))["error"]["code"], -32600);
	c.notify("exit", nullptr);
	// The status is 0 only because shutdown came before exit; the next test leaves shutdown out
	// and expects 1.
	EXPECT_EQ(c.finish(), 0);
}

TEST(LspSession, EndsWithOneWithoutShutdown)
{
	{
		// Each block has a client of its own, and so a new server process, because a session
		// cannot go on after finish().
		lsp_client c;
		c.initialize();
		c.notify("exit", nullptr);
		EXPECT_EQ(c.finish(), 1);
	}
	{
		lsp_client c;
		c.initialize();
		// No exit is sent here: finish() closes the server's input, and the end of input without a
		// shutdown must count as a failure too.
		EXPECT_EQ(c.finish(), 1); // the client went away
	}
}

TEST(LspSession, CountsPositionsInTheEncodingTheClientOffers)
{
	// The first row shows that the client's order does not decide: utf-8 is chosen though utf-16
	// stands before it. With no known name in the list, or with a plain string where the protocol
	// wants an array, the answer falls back to utf-16, the protocol's default.
	const struct {
		json offered;
		const char *chosen;
	} cases[] = {
		{json::array({"utf-16", "utf-8"}), "utf-8"},
		{json::array({"utf-32", "utf-16"}), "utf-32"},
		{json::array({"latin-1"}), "utf-16"},
		{"utf-8", "utf-16"},
	};
	for (const auto &k : cases) {
		lsp_client c;
		json init = c.initialize({{"general", {{"positionEncodings", k.offered}}}});
		EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], k.chosen) << k.offered;
	}
}

// Each malformed message gets the protocol's error, and the server goes
// on to answer the request after it.
TEST(LspSession, AnswersMalformedInputAndGoesOn)
{
	// Bytes that cannot be read as a framed JSON message give -32700; JSON that is no proper
	// request gives -32600. The lower-case header gets -32600 and not -32700, which shows that the
	// header was understood and only its body, [1], was refused. The last body is 64 * 1024 * 1024
	// + 1 = 67108865 bytes, one over the limit, and is sent in full, so the server has to get past
	// all of it to find the next message.
	const struct {
		const char *what;
		std::string bytes;
		int code; // 0: no answer at all
	} cases[] = {
		{"not JSON", framed("{\"jsonrpc\":"), -32700},
		{"bytes outside a message", "hello\r\n", -32700},
		{"a header without Content-Length", "Content-Type: x\r\n\r\n{}", -32700},
		{"a header in lower case", "content-length: 3\r\n\r\n[1]", -32600},
		{"a length that is no number", "Content-Length: twelve\r\n\r\n", -32700},
		{"a header line without a colon", "Content-Length: 2\r\nnonsense\r\n\r\n{}", -32700},
		{"a JSON array", framed("[]"), -32600},
		{"no jsonrpc member", framed(R"({"id":1,"method":"shutdown"})"), -32600},
		{"an id that is an object", framed(R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})"), -32600},
		{"a method that is a number", framed(R"({"jsonrpc":"2.0","id":7,"method":5})"), -32600},
		{"an unknown method", framed(R"({"jsonrpc":"2.0","id":7,"method":"game/fly"})"), -32601},
		{"params of the wrong shape",
	         framed(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{}})"), -32602},
		{"params that are a number",
	         framed(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":3})"), -32602},
		{"a document that is not open",
	         framed(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover",)"
	                R"("params":{"textDocument":{"uri":"file:///none"},"position":{"line":0,"character":0}}})"),
	         -32803},
		{"an unknown notification", framed(R"({"jsonrpc":"2.0","method":"$/progress","params":{}})"), 0},
		{"a faulty notification", framed(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{}})"),
	         0},
		{"an answer from the client", framed(R"({"jsonrpc":"2.0","id":99,"result":null})"), 0},
		{"a body over 64 MiB, sent whole", "Content-Length: 67108865\r\n\r\n" + std::string(67108865, 'x'),
	         -32600},
	};
	// One session serves all the cases, so a server that lost its place in the stream in one case
	// would also fail the cases after it.
	lsp_client c;
	c.initialize();
	// The probe below needs an open document to answer with a result. The diagnostics of this
	// opening are taken at once, because receive() returns whatever message comes next, and the
	// loop must find answers there.
	c.notify("textDocument/didOpen",
	         {{"textDocument",
	           {{"uri", "file:///a.game"}, {"languageId", "game"}, {"version", 1}, {"text", "word * 255\n"}}}});
	ASSERT_EQ(c.diagnostics("file:///a.game")["diagnostics"], json::array());
	// The id is a string that no case uses, so the loop can tell the probe's answer from an answer
	// to the malformed bytes.
	const json probe = {{"jsonrpc", "2.0"},
	                    {"id", "probe"},
	                    {"method", "textDocument/documentSymbol"},
	                    {"params", text_document("file:///a.game")}};
	for (const auto &k : cases) {
		// The probe follows the bad bytes directly. After "Content-Type: x" and its blank line,
		// for example, the two bytes {} stand right before the probe's header, and still just one
		// error is expected before the probe's answer.
		c.write_raw(k.bytes);
		c.send(probe);
		json answer = c.receive();
		// With code 0 nothing is read here, so the first message after the bytes must be the
		// probe's own answer; an error sent for a notification would take its place and fail the
		// id check below.
		if (k.code != 0) {
			ASSERT_TRUE(answer.contains("error")) << k.what << ": " << answer;
			EXPECT_EQ(answer["error"]["code"], k.code) << k.what << ": " << answer;
			// An error with the probe's id would mean that the probe was refused, not the
			// malformed message before it.
			EXPECT_NE(answer["id"], "probe") << k.what;
			answer = c.receive();
		}
		EXPECT_EQ(answer["id"], "probe") << k.what << ": " << answer;
		EXPECT_TRUE(answer.contains("result")) << k.what << ": " << answer;
		c.sent.clear(); // the large case is no seed
	}
	EXPECT_EQ(c.request("shutdown", nullptr)["result"], nullptr);
	c.notify("exit", nullptr);
	EXPECT_EQ(c.finish(), 0);
}

}

namespace {

const std::string uri = "file:///tmp/little.game";

// A small game with a reference to a missing message on line 15.
const std::string little = "word NORT 1\n"                                   // 0
			   "word N 1\n"                                      // 1
			   "word GET 7\n"                                    // 2
			   "word LAMP 30\n"                                  // 3
			   "word * 255\n"                                    // 4
			   "message 0 Hello {there} world.\n"                // 5
			   "message 1 The wind cuts straight through you.\n" // 6
			   "location 0 A cliff.\n"                           // 7
			   "  exit N 1\n"                                    // 8
			   "location 1 The tower.\n"                         // 9
			   "  exit NORT 0\n"                                 // 10
			   "object 0 1 A brass lamp\n"                       // 11
			   "+ with a handle.\n"                              // 12
			   "action GET LAMP\n"                               // 13
			   "  if PRESENT 0\n"                                // 14
			   "  do MESSAGE 1\n"                                // 15
			   "  do GET 0\n"                                    // 16
			   "border-color 9\n";                               // 17

json range(int line, int from, int to)
{
	return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

json location(int line, int from, int to)
{
	return {{"uri", uri}, {"range", range(line, from, to)}};
}

// Each text opened is also a fuzz seed of a session about it.
void open(lsp_client &c, const std::string &text, const std::string &u = uri)
{
	using builder::operator+;
	// The lsp_document value goes in front of the text, and the text follows byte for byte.
	seed::keep_bytes(builder::Bytes{seed::lsp_document} + builder::Bytes(text.begin(), text.end()));
	c.notify("textDocument/didOpen",
	         {{"textDocument", {{"uri", u}, {"languageId", "game"}, {"version", 1}, {"text", text}}}});
}

// Each test of this fixture gets its own server with little open in it, so a test that edits the
// document does not disturb the others.
struct Opened : testing::Test {
	lsp_client c;
	void SetUp() override
	{
		c.initialize();
		open(c, little);
		// The line and character numbers in the tests are counted in little by hand, and they hold
		// for a game that the server accepts without findings. This also takes the first published
		// diagnostics, so that a later diagnostics() call after an edit gets those of the edit.
		ASSERT_EQ(c.diagnostics(uri)["diagnostics"], json::array());
	}
	// The context is what a references request needs, and it goes along with the other methods
	// too. The result member is checked before it is taken, because operator[] would turn a
	// missing one into null, which the tests that expect null would accept.
	json ask(const char *method, int line, int character, bool declaration = false)
	{
		json params = at(uri, line, character);
		params["context"] = {{"includeDeclaration", declaration}};
		json answer = c.request(method, params);
		EXPECT_TRUE(answer.contains("result")) << answer;
		return answer["result"];
	}
};

TEST_F(Opened, HoverTellsWhatANumberOrWordNames)
{
	const struct {
		int line, character;
		const char *text;
	} cases[] = {
		{15, 13, "message 1: The wind cuts straight through you."},
		{15, 14, "message 1: The wind cuts straight through you."}, // just after the number
		{8, 9, "location 1: The tower."},
		{8, 7, "word 1: NORT, N"},
		{13, 8, "word 7: GET"},
		{16, 9, "object 0: A brass lamp with a handle."},
		{11, 9, "location 1: The tower."}, // an object's start
		{17, 13, "colour 9: light blue"},
		{5, 8, "message 0: Hello [there] world."}, // its own number
		{14, 5, "condition 4: PRESENT object\nobject 0: A brass lamp with a handle."},
		{16, 5, "action 20: GET object\nobject 0: A brass lamp with a handle."},
	};
	for (const auto &k : cases) {
		json h = ask("textDocument/hover", k.line, k.character);
		ASSERT_TRUE(h.is_object()) << k.line << ":" << k.character << " " << h;
		EXPECT_EQ(h["contents"]["kind"], "plaintext");
		EXPECT_EQ(h["contents"]["value"], k.text) << k.line << ":" << k.character;
	}
	EXPECT_EQ(ask("textDocument/hover", 6, 20), nullptr); // inside a text
	EXPECT_EQ(ask("textDocument/hover", 40, 0), nullptr); // past the end
}

// A word's synonyms are written as the source writes them: a word of
// blanks as "\x20", not as nothing.
TEST(LspHover, SpellsWordsAsTheSourceDoes)
{
	lsp_client c;
	c.initialize();
	open(c, "word \\x20 5\nword \\\\\\xff 5\nword * 255\nlocation 0 Here.\n  exit =5 0\n");
	json h = c.request("textDocument/hover", at(uri, 4, 8));
	EXPECT_EQ(h["result"]["contents"]["value"], "word 5: \\x20, \\\\\\xff") << h;
}

TEST_F(Opened, DefinitionLeadsToTheLineOfTheItem)
{
	EXPECT_EQ(ask("textDocument/definition", 15, 13), location(6, 0, 7));
	EXPECT_EQ(ask("textDocument/definition", 8, 9), location(9, 0, 8));
	EXPECT_EQ(ask("textDocument/definition", 8, 7), location(1, 0, 4));  // N: its own word line
	EXPECT_EQ(ask("textDocument/definition", 10, 8), location(0, 0, 4)); // NORT
	EXPECT_EQ(ask("textDocument/definition", 16, 9), location(11, 0, 6));
	EXPECT_EQ(ask("textDocument/definition", 17, 13), nullptr); // a colour has no line
}

TEST_F(Opened, ReferencesListEveryUseAndTheDeclarationWhenAsked)
{
	json uses = {location(8, 7, 8), location(10, 7, 11)};
	EXPECT_EQ(ask("textDocument/references", 8, 7), uses);
	// With the declaration, the word lines of both synonyms are in the list, and the whole list is
	// in the order of the document. The question is asked from the word line itself, which works
	// as well as asking from a use.
	EXPECT_EQ(ask("textDocument/references", 0, 6, true),
	          json({location(0, 5, 9), location(1, 5, 6), location(8, 7, 8), location(10, 7, 11)}));
	// For an object the declaration is the number on its own line, (11, 7, 8), while a definition
	// request gives the keyword, (11, 0, 6).
	EXPECT_EQ(ask("textDocument/references", 11, 7, true),
	          json({location(11, 7, 8), location(14, 13, 14), location(16, 9, 10)}));
	EXPECT_EQ(ask("textDocument/references", 9, 9), json({location(8, 9, 10), location(11, 9, 10)}));
}

TEST_F(Opened, OutlineHasTheTablesAndTheirItems)
{
	json answer = c.request("textDocument/documentSymbol", text_document(uri));
	json names = json::array();
	// Only the names are compared here, each section's with those of its children, in order. A
	// text is cut after four words: "The wind cuts straight through you." becomes "The wind cuts
	// straight".
	for (const json &section : answer["result"]) {
		json items = json::array();
		for (const json &item : section["children"])
			items.push_back(item["name"]);
		names.push_back({section["name"], items});
	}
	EXPECT_EQ(names, json::parse(R"([
		["vocabulary", ["word 1: NORT", "word 1: N", "word 7: GET", "word 30: LAMP", "word 255: *"]],
		["messages", ["message 0: Hello [there] world.", "message 1: The wind cuts straight"]],
		["locations", ["location 0: A cliff.", "location 1: The tower."]],
		["objects", ["object 0: A brass lamp with"]],
		["action table", ["action 0: GET LAMP"]]
	])"));
	const json &lamp = answer["result"][3]["children"][0];
	// The object goes on to its continuation line, so its range ends at 12:16, after the 16
	// characters of "+ with a handle.".
	EXPECT_EQ(lamp["range"],
	          json({{"start", {{"line", 11}, {"character", 0}}}, {"end", {{"line", 12}, {"character", 16}}}}));
	// The entry ends with its last action, "  do GET 0", which is 10 characters long; the
	// border-color line after it does not belong to it.
	EXPECT_EQ(answer["result"][4]["children"][0]["range"]["end"], json({{"line", 16}, {"character", 10}}));
}

json labels(const json &items)
{
	json out = json::array();
	for (const json &i : items)
		out.push_back(i["label"]);
	return out;
}

// An item without a name is given its made name, after its number, and
// its references are written by it.
TEST_F(Opened, ACodeActionNamesAnUnnamedItem)
{
	// The range is empty, just a cursor before the number of message 1, which is enough to be
	// offered the action.
	json asked = {{"textDocument", {{"uri", uri}}},
	              {"range", range(6, 8, 8)},
	              {"context", {{"diagnostics", json::array()}}}};
	json actions = c.request("textDocument/codeAction", asked)["result"];
	ASSERT_EQ(actions.size(), 1u) << actions;
	EXPECT_EQ(actions[0]["title"], "Name message 1 @the_wind_cuts");
	// The first edit has an empty range at 6:9, right after the number, so it inserts the name
	// with a blank before it and leaves the number in place. The second replaces the digit in "do
	// MESSAGE 1". The name is made of the first three words of the text, in small letters, joined
	// by underscores.
	EXPECT_EQ(actions[0]["edit"]["changes"][uri],
	          json({{{"range", range(6, 9, 9)}, {"newText", " @the_wind_cuts"}},
	                {{"range", range(15, 13, 14)}, {"newText", "@the_wind_cuts"}}}));
}

TEST_F(Opened, CompletionOffersWhatTheFieldCanHold)
{
	c.notify("textDocument/didChange",
	         {{"textDocument", {{"uri", uri}, {"version", 2}}},
	          {"contentChanges", {{{"text", little + "  do \n  if AT \n  exit \nobject 1 \n"}}}}});
	// The added lines are half written, so their diagnostics are taken and not compared.
	c.diagnostics(uri);
	json actions = ask("textDocument/completion", 18, 5);
	ASSERT_EQ(actions.size(), 33u);
	EXPECT_EQ(actions[18]["label"], "MESSAGE");
	EXPECT_EQ(actions[18]["detail"], "parameters: message");
	EXPECT_EQ(actions[0]["detail"], "no parameters");
	EXPECT_EQ(ask("textDocument/completion", 19, 5).size(), 16u); // the conditions
	EXPECT_EQ(ask("textDocument/completion", 19, 1).size(), 15u); // the line kinds
	EXPECT_EQ(labels(ask("textDocument/completion", 19, 8)), json({"0", "1"}));
	EXPECT_EQ(ask("textDocument/completion", 19, 8)[1]["detail"], "location 1: The tower.");
	// Synonyms are offered one by one, so NORT and N both appear though they are the same word.
	EXPECT_EQ(labels(ask("textDocument/completion", 20, 7)), json({"NORT", "N", "GET", "LAMP", "*"}));
	// The second field of an object is where it starts, so three special places are offered after
	// the numbers of the locations.
	EXPECT_EQ(labels(ask("textDocument/completion", 21, 9)), json({"0", "1", "carried", "worn", "not-created"}));
	EXPECT_EQ(ask("textDocument/completion", 6, 20), json::array()); // inside a text
	EXPECT_EQ(ask("textDocument/completion", 17, 13).size(), 16u);   // the colours
}

}

namespace {

// The client's own count of a position: UTF-16 units, or bytes for UTF-8.
json position_in(const std::string &text, std::size_t offset, bool utf8 = false)
{
	std::size_t start = text.rfind('\n', offset == 0 ? std::string::npos : offset - 1);
	start = start == std::string::npos || offset == 0 ? 0 : start + 1;
	int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
	int character = 0;
	// For UTF-16 the continuation bytes (10xxxxxx) add nothing, and a lead byte from 0xf0 up
	// counts two, since such a character lies beyond U+FFFF and takes a surrogate pair. So a
	// two-byte é is one unit and the four-byte clef is two.
	for (std::size_t k = start; k < offset; k++) {
		unsigned char b = static_cast<unsigned char>(text[k]);
		if (utf8)
			character++;
		else if ((b & 0xc0) != 0x80)
			character += b >= 0xf0 ? 2 : 1;
	}
	return {{"line", line}, {"character", character}};
}

// Both ends are counted in the text as it is before the change, so this has to be called before
// the caller edits its own copy.
json change(const std::string &text, std::size_t from, std::size_t to, const std::string &with, bool utf8 = false)
{
	return {{"range", {{"start", position_in(text, from, utf8)}, {"end", position_in(text, to, utf8)}}},
	        {"text", with}};
}

// What morvel --check says of a source, as a client shows it: line and
// UTF-16 character from 0, and the text.
std::vector<std::string> expected_findings(const std::string &text)
{
	Scratch s;
	write_file(s.path("state.game"), Bytes(text.begin(), text.end()));
	Result r = run_morvel(s, {"--check", "state.game"});
	EXPECT_EQ(r.err, "");
	// Findings go to standard output and make the status 1; with none, the output is empty and the
	// status 0.
	EXPECT_EQ(r.status, r.out.empty() ? 0 : 1);
	std::vector<std::string> out;
	for (std::size_t at = 0; at < r.out.size();) {
		std::size_t end = r.out.find('\n', at);
		std::string finding = r.out.substr(at, end - at);
		at = end + 1;
		// state.game:LINE:COLUMN: TEXT
		std::size_t a = finding.find(':'), b = finding.find(':', a + 1), c = finding.find(':', b + 1);
		// a, b and c are the colons after the file name, the line and the column. The text is
		// later taken from c on, so it keeps its leading ": " and has the same form as what
		// shown() builds.
		int line = std::stoi(finding.substr(a + 1, b - a - 1)),
		    column = std::stoi(finding.substr(b + 1, c - b - 1));
		std::size_t start = 0;
		for (int l = 1; l < line; l++)
			start = text.find('\n', start) + 1;
		// The column counts code points from 1, so each pass goes over one lead byte and its
		// continuation bytes. In "# é𝄞 x" the x is in column 6, which is byte 9, and position_in()
		// turns that into UTF-16 character 6.
		std::size_t k = start;
		for (int chars = 1; chars < column && k < text.size() && text[k] != '\n'; chars++)
			for (k++; k < text.size() && (static_cast<unsigned char>(text[k]) & 0xc0) == 0x80; k++) {
			}
		json p = position_in(text, k);
		out.push_back(std::to_string(p["line"].get<int>()) + ":" + std::to_string(p["character"].get<int>()) +
		              finding.substr(c));
	}
	return out;
}

// Writes each diagnostic as "line:character: text", the form expected_findings() gives, so that
// the two lists can be compared directly. Ends and severities are left out and need checks of
// their own.
std::vector<std::string> shown(const json &published)
{
	std::vector<std::string> out;
	for (const json &d : published["diagnostics"])
		out.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" +
		              std::to_string(d["range"]["start"]["character"].get<int>()) + ": " +
		              d["message"].get<std::string>());
	return out;
}

TEST(LspDocuments, RangedChangesCountInTheNegotiatedEncoding)
{
	const std::string text = "# \xc3\xa9\xf0\x9d\x84\x9e after\nword * 255\n";
	// Just one encoding is offered each time, so the server has to take it. The end of the clef is
	// at character 8 in UTF-8 (2 + 2 + 4 bytes) and at 5 in UTF-16 (2 + 1 + 2 units); a server
	// that counts in the wrong one would insert the new line elsewhere.
	for (bool utf8 : {false, true}) {
		lsp_client c;
		c.initialize({{"general",
		               {{"positionEncodings", utf8 ? json::array({"utf-8"}) : json::array({"utf-16"})}}}});
		open(c, text);
		EXPECT_EQ(c.diagnostics(uri)["diagnostics"], json::array());
		// A line of its own after the clef, then one word more.
		std::size_t clef_end = text.find(" after");
		std::string edited = text.substr(0, clef_end) + "\nmessage 4 X" + text.substr(clef_end);
		c.notify("textDocument/didChange",
		         {{"textDocument", {{"uri", uri}, {"version", 2}}},
		          {"contentChanges", {change(text, clef_end, clef_end, "\nmessage 4 X", utf8)}}});
		json d = c.diagnostics(uri);
		EXPECT_EQ(d["version"], 2);
		EXPECT_EQ(shown(d), std::vector<std::string>({"1:8: expected message 0, not 4"}));
		// expected_findings() counts in UTF-16, yet this holds for both encodings, because the
		// line of the finding is plain ASCII.
		EXPECT_EQ(shown(d), expected_findings(edited));
		ASSERT_EQ(d["diagnostics"].size(), 1u);
		EXPECT_EQ(d["diagnostics"][0]["severity"], 1);
		EXPECT_EQ(d["diagnostics"][0]["range"]["end"], json({{"line", 1}, {"character", 9}}));
		// An error after the clef on its line is counted in the same units.
		std::string last = edited + "word \xf0\x9d\x84\x9e 3\n";
		c.notify("textDocument/didChange",
		         {{"textDocument", {{"uri", uri}, {"version", 3}}},
		          {"contentChanges", {{{"text", "word * 255\n# \xf0\x9d\x84\x9e\x09x y\n"}}}}});
		EXPECT_EQ(shown(c.diagnostics(uri)), std::vector<std::string>());
		c.request("shutdown", nullptr);
		c.notify("exit", nullptr);
		EXPECT_EQ(c.finish(), 0);
	}
}

// Many documents at once, each with its own text and diagnostics; a
// closed one's are cleared.
TEST(LspDocuments, KeepsEachOpenDocumentApart)
{
	lsp_client c;
	c.initialize();
	// All five are opened before any diagnostics are read, so the client has to pick them out by
	// uri. Only document 0 begins with message 0 and has no finding; the others begin at 1 to 4
	// and have one each.
	for (int k = 0; k < 5; k++)
		open(c, "word * 255\nmessage " + std::to_string(k) + " M\n", "file:///d" + std::to_string(k) + ".game");
	for (int k = 0; k < 5; k++)
		EXPECT_EQ(c.diagnostics("file:///d" + std::to_string(k) + ".game")["diagnostics"].size(),
		          k == 0 ? 0u : 1u);
	c.notify("textDocument/didClose", text_document("file:///d3.game"));
	// This document had a finding, so the empty list shows that closing cleared it, as an editor
	// would otherwise go on showing it.
	EXPECT_EQ(c.diagnostics("file:///d3.game")["diagnostics"], json::array());
	EXPECT_EQ(c.request("textDocument/hover", at("file:///d3.game", 1, 8))["error"]["code"], -32803);
	json h = c.request("textDocument/hover", at("file:///d0.game", 1, 8));
	EXPECT_EQ(h["result"]["contents"]["value"], "message 0: M") << h;
}

// A long session of random edits, each state's diagnostics what --check
// says of the text the client holds.
TEST(LspDocuments, ARandomSessionAgreesWithTheCheckOfEachState)
{
	// Whole lines, right and wrong, are mixed with fragments and with characters of two and four
	// bytes, so that edits break and mend lines and move the positions after them. The first piece
	// also ends the starting text of each document.
	const std::string pieces[] = {
		"word * 255\n",
		"word NORT 1\n",
		"message 0 Hi {there}\n",
		"message 3 skip\n",
		"location 0 Cliff\n",
		"  exit NORT 0\n",
		"  exit \xc3\x96ST 1\n",
		"object 0 0 lamp\n",
		"action NORT *\n",
		"  if PRESENT 0\n",
		"  do MESSAGE 9\n",
		"+ more\n",
		"# \xf0\x9d\x84\x9e note\n",
		"do ",
		"MESS",
		"\n",
		" 7",
		"\xc3\xa9",
		"{",
		"\t",
	};
	// The seed is fixed, so a failure comes back at the same step. The low bits of such a
	// generator repeat after short periods, which is why the top 24 bits are used.
	std::uint32_t seed = 2026;
	auto random = [&seed](std::size_t n) {
		seed = seed * 1664525u + 1013904223u;
		return static_cast<std::size_t>(seed >> 8) % n;
	};
	const int documents = 3;
	std::string texts[documents];
	bool opened[documents] = {};
	lsp_client c;
	c.initialize();
	for (int step = 0; step < 400; step++) {
		int k = static_cast<int>(random(documents));
		std::string u = "file:///r" + std::to_string(k) + ".game";
		std::string &t = texts[k];
		std::size_t what = random(20);
		// A document that is not open gets opened; an open one is closed in about one step of
		// twenty, and edited otherwise.
		if (!opened[k] || what == 0) {
			if (opened[k])
				c.notify("textDocument/didClose", text_document(u));
			else
				t = pieces[random(std::size(pieces))] + pieces[0];
			if (opened[k]) {
				EXPECT_EQ(c.diagnostics(u)["diagnostics"], json::array());
			}
			// The flag is turned over before the test below, so that test is true when the
			// document has just been closed. The step ends there, as a closed document has no text
			// to compare.
			opened[k] = !opened[k];
			if (!opened[k])
				continue;
			open(c, t, u);
		} else {
			// A change at code point boundaries: a few ranged ones in one
			// message, sometimes the whole text.
			json changes = json::array();
			for (std::size_t n = 1 + random(3); n > 0; n--) {
				// Moves an offset forward to the next start of a code point, or to the end of the
				// text, because a position within a character cannot be expressed in UTF-16 units.
				// It looks at t as the earlier changes of the same message have left it.
				auto boundary = [&](std::size_t at) {
					while (at < t.size() && (static_cast<unsigned char>(t[at]) & 0xc0) == 0x80)
						at++;
					return at;
				};
				std::size_t from = boundary(random(t.size() + 1));
				std::size_t to = boundary(std::min(t.size(), from + random(12)));
				std::string with = random(3) == 0 ? "" : pieces[random(std::size(pieces))];
				// The whole text is sent without a range; the client's copy is cut at from and
				// gets the new piece at its end.
				if (what == 1) {
					t = t.substr(0, from) + with;
					changes.push_back({{"text", t}});
				} else {
					// The change is built before t is edited, since its positions refer to the
					// text before it. The next change in the message is then counted in the edited
					// t, as the protocol applies the changes of a message one after another.
					changes.push_back(change(t, from, to, with));
					t = t.substr(0, from) + with + t.substr(to);
				}
			}
			c.notify("textDocument/didChange",
			         {{"textDocument", {{"uri", u}, {"version", step}}}, {"contentChanges", changes}});
		}
		json d = c.diagnostics(u);
		// Stops at the first difference, because the steps after it would most likely only repeat
		// it, and prints the text that caused it.
		ASSERT_EQ(shown(d), expected_findings(t)) << "step " << step << ", document " << k << ":\n" << t;
	}
}

// A game too large for the game addresses: the editor is told at the
// message that no longer fits, for each variant, as --check tells it.
TEST(LspDocuments, TellsAGameTooLarge)
{
	// Each message has four digits and 246 letters, 250 characters, so the 250 messages hold
	// 62,500 characters of text, close to the 65,536 bytes that a 16-bit address can reach. The
	// digits make the texts differ from each other.
	std::string big = "word * 255\n";
	for (int i = 0; i < 250; i++)
		big += "message " + std::to_string(i) + " " + std::to_string(1000 + i) + std::string(246, 'x') + "\n";
	lsp_client c;
	c.initialize();
	open(c, big, "file:///big.game");
	std::vector<std::string> told = shown(c.diagnostics("file:///big.game"));
	EXPECT_EQ(told, expected_findings(big));
	ASSERT_EQ(told.size(), 2u);
	EXPECT_NE(told[0].find("too large for the 16-bit game addresses of EDT80.EXE"), std::string::npos) << told[0];
	EXPECT_NE(told[1].find("too large for the 16-bit game addresses of EDT40.EXE"), std::string::npos) << told[1];
}

}

namespace {

// Lone CR, LF and CR LF each end a line, for the parser and the positions
// alike: a finding and a hover land on the line an editor shows.
TEST(LspDocuments, EveryLineEndEndsALine)
{
	// The same game is written with each line end, and its MESSAGE 1 becomes MESSAGE 9 to give one
	// finding. The expected position is 15:13 for all three; if CR LF counted as two line ends,
	// the line would be 30.
	for (const char *end : {"\r", "\r\n", "\n"}) {
		// Printed as a quoted string, the line end shows up in a failure message as an escape and
		// not as a blank line.
		SCOPED_TRACE(testing::PrintToString(std::string(end)));
		std::string text;
		for (const std::string &line : text_lines(little))
			text += (line == "  do MESSAGE 1" ? "  do MESSAGE 9" : line) + end;
		lsp_client c;
		c.initialize();
		open(c, text);
		EXPECT_EQ(shown(c.diagnostics(uri)),
		          std::vector<std::string>(
				  {"15:13: action 0 (MESSAGE 9): message 9 does not exist (the game has 2 messages)"}));
		json h = c.request("textDocument/hover", at(uri, 16, 9));
		EXPECT_EQ(h["result"]["contents"]["value"], "object 0: A brass lamp with a handle.") << h;
		c.request("shutdown", nullptr);
		c.notify("exit", nullptr);
		EXPECT_EQ(c.finish(), 0);
	}
}

}

namespace {

const std::string named_uri = "file:///tmp/named.game";

// A game written with names, one used above its definition.
const std::string named = "word NORT 1\n"                                // 0
			  "word * 255\n"                                 // 1
			  "flag @door_open 11\n"                         // 2
			  "message @lamp_lit The lamp is already lit.\n" // 3
			  "message 1 @dark It is dark.\n"                // 4
			  "+ Very dark.\n"                               // 5
			  "location @jetty Jetty\n"                      // 6
			  "  exit NORT @tower\n"                         // 7
			  "location @tower Tower\n"                      // 8
			  "status * *\n"                                 // 9
			  "  if ZERO @door_open\n"                       // 10
			  "  do MESSAGE @lamp_lit\n"                     // 11
			  "  do GOTO @jetty\n"                           // 12
			  "  do MESSAGE 1\n"                             // 13
			  "  do DONE \n";                                // 14

// Like Opened, but with a game written with names. Here ask() returns the whole answer and not its
// result, because the rename tests read the error, and extra is merged into the params for the
// members that only some methods take.
struct Named : testing::Test {
	lsp_client c;
	void SetUp() override
	{
		c.initialize();
		c.notify("textDocument/didOpen",
		         {{"textDocument",
		           {{"uri", named_uri}, {"languageId", "game"}, {"version", 1}, {"text", named}}}});
		ASSERT_EQ(c.diagnostics(named_uri)["diagnostics"], json::array());
	}
	json ask(const char *method, int line, int character, json extra = json::object())
	{
		json params = at(named_uri, line, character);
		params.update(extra);
		return c.request(method, params);
	}
};

json at_named(int line, int from, int to)
{
	return {{"uri", named_uri}, {"range", range(line, from, to)}};
}

TEST_F(Named, HoverDefinitionAndReferencesKnowNames)
{
	// The message has no number in the source; it is 0 because it is the first. A flag has no
	// text, so its hover ends after the name.
	EXPECT_EQ(ask("textDocument/hover", 11, 16)["result"]["contents"]["value"],
	          "message 0 @lamp_lit: The lamp is already lit.");
	EXPECT_EQ(ask("textDocument/hover", 7, 13)["result"]["contents"]["value"], "location 1 @tower: Tower");
	EXPECT_EQ(ask("textDocument/hover", 10, 12)["result"]["contents"]["value"], "flag 11 @door_open");
	EXPECT_EQ(ask("textDocument/definition", 12, 11)["result"], at_named(6, 0, 8));
	// A flag leads to its name, characters 5 to 15, while the location above leads to its keyword.
	EXPECT_EQ(ask("textDocument/definition", 10, 12)["result"], at_named(2, 5, 15));
	// The question is asked at the name @dark, and the use found is "do MESSAGE 1": a reference by
	// number counts as a use of the named item.
	EXPECT_EQ(ask("textDocument/references", 4, 12, {{"context", {{"includeDeclaration", false}}}})["result"],
	          json({at_named(13, 13, 14)}));
	json outline = c.request("textDocument/documentSymbol", text_document(named_uri))["result"];
	EXPECT_EQ(outline[1]["children"][0]["name"], "message 0 @lamp_lit: The lamp is already");
	EXPECT_EQ(outline[1]["children"][0]["selectionRange"], range(3, 8, 17));
}

TEST_F(Named, RenameChangesEveryUseOrSaysWhyNot)
{
	json prepared = ask("textDocument/prepareRename", 11, 16)["result"];
	EXPECT_EQ(prepared, json({{"range", range(11, 13, 22)}, {"placeholder", "@lamp_lit"}}));
	json edit = ask("textDocument/rename", 3, 10, {{"newName", "@lit"}})["result"];
	json edits = edit["changes"][named_uri];
	EXPECT_EQ(edits, json({{{"range", range(3, 8, 17)}, {"newText", "@lit"}},
	                       {{"range", range(11, 13, 22)}, {"newText", "@lit"}}}));
	// A word: its word line and every exit and entry that writes it.
	json words = ask("textDocument/rename", 7, 8, {{"newName", "N"}})["result"]["changes"][named_uri];
	EXPECT_EQ(words, json({{{"range", range(0, 5, 9)}, {"newText", "N"}},
	                       {{"range", range(7, 7, 11)}, {"newText", "N"}}}));
	const struct {
		int line, character;
		const char *name, *why;
	} refused[] = {
		{11, 5, "X", "'MESSAGE' is the name of a code, which the game language fixes"},
		{13, 13, "@x", "a number cannot be renamed: give its item a name (@NAME) and rename that"},
		{9, 1, "@x", "only a name or a word can be renamed"},
		{11, 16, "@dark", "'@dark' is already defined at line 5"},
		{11, 16, "@9",
	         "malformed name '@9': a name is '@' and a letter, then letters, digits, '_' or '-', 32 characters at "
	         "most"},
		{7, 8, "NORTH", "'NORTH' is no word: one to four printable characters, no blank or backslash"},
		{7, 8, "*", "'*' is already word 255 (line 2)"},
	};
	for (const auto &r : refused) {
		json answer = ask("textDocument/rename", r.line, r.character, {{"newName", r.name}});
		EXPECT_EQ(answer["error"]["code"], -32803) << answer;
		EXPECT_EQ(answer["error"]["message"], r.why);
	}
	// prepareRename refuses with the same words, so an editor can tell the user before asking for
	// a new name.
	EXPECT_EQ(ask("textDocument/prepareRename", 9, 1)["error"]["message"], "only a name or a word can be renamed");
}

TEST_F(Named, CompletionOffersNamesInNumberOrder)
{
	json messages = ask("textDocument/completion", 11, 13)["result"];
	ASSERT_EQ(messages.size(), 2u);
	EXPECT_EQ(messages[0]["label"], "@lamp_lit");
	// The number is padded with zeros because clients sort by this member as text, where a plain
	// 10 would come before 9.
	EXPECT_EQ(messages[0]["sortText"], "000");
	EXPECT_EQ(messages[1]["label"], "@dark");
	json flags = ask("textDocument/completion", 10, 10)["result"];
	ASSERT_EQ(flags.size(), 1u);
	EXPECT_EQ(flags[0]["label"], "@door_open");
	EXPECT_EQ(ask("textDocument/completion", 14, 10)["result"], json::array()); // DONE takes none
}

TEST_F(Named, FoldsEntriesTextsAndRuns)
{
	json folds = c.request("textDocument/foldingRange", text_document(named_uri))["result"];
	// Looks for one pair of lines anywhere in the answer, so the order of the folds does not
	// matter and further folds are allowed. Folds may nest, such as 4 to 5 inside 3 to 5.
	auto has = [&folds](int from, int to) {
		for (const json &f : folds)
			if (f["startLine"] == from && f["endLine"] == to)
				return true;
		return false;
	};
	EXPECT_TRUE(has(0, 1)) << folds;  // the words
	EXPECT_TRUE(has(4, 5)) << folds;  // a text on two lines
	EXPECT_TRUE(has(3, 5)) << folds;  // the messages
	EXPECT_TRUE(has(6, 7)) << folds;  // a location and its exit
	EXPECT_TRUE(has(9, 14)) << folds; // the entry
}

TEST_F(Named, HintsShowWhatAReferenceNamesAndAnUnnumberedItemsNumber)
{
	json whole = {{"textDocument", {{"uri", named_uri}}}, {"range", range(0, 0, 15)}};
	whole["range"]["end"]["line"] = 15;
	json hints = c.request("textDocument/inlayHint", whole)["result"];
	std::vector<std::string> shown;
	for (const json &h : hints)
		shown.push_back(std::to_string(h["position"]["line"].get<int>()) + ":" +
		                std::to_string(h["position"]["character"].get<int>()) + " " +
		                h["label"].get<std::string>());
	EXPECT_EQ(shown,
	          std::vector<std::string>({"3:17 0", "6:15 0", "7:18 Tower", "8:15 1", "11:22 The lamp is already",
	                                    "12:16 Jetty", "13:14 It is dark. Very"}));
}

TEST_F(Named, CodeActionsCreateAMissingItemAndWriteANumberByName)
{
	json asked = {{"textDocument", {{"uri", named_uri}}},
	              {"range", range(13, 0, 14)},
	              {"context", {{"diagnostics", json::array()}}}};
	json actions = c.request("textDocument/codeAction", asked)["result"];
	ASSERT_EQ(actions.size(), 1u) << actions;
	EXPECT_EQ(actions[0]["title"], "Write @dark for message 1");
	EXPECT_EQ(actions[0]["edit"]["changes"][named_uri],
	          json({{{"range", range(13, 13, 14)}, {"newText", "@dark"}}}));

	// The game has no reference to message 3, so the number can only come from the diagnostic that
	// the request carries, as an editor sends back those it shows.
	asked["range"] = range(9, 0, 0);
	asked["context"]["diagnostics"] = {
		{{"range", range(9, 0, 1)},
	         {"message", "action 0 (MESSAGE 3): message 3 does not exist (the game has 2 messages)"}}};
	actions = c.request("textDocument/codeAction", asked)["result"];
	ASSERT_EQ(actions.size(), 1u) << actions;
	EXPECT_EQ(actions[0]["title"], "Create message 3 at the end of the messages");
	// The game has messages 0 and 1, and the numbers must not leave a gap, so message 2 is created
	// along with 3. The place is 5:12, the end of "+ Very dark.", the last line of the messages,
	// which is why the new text starts with a line end.
	EXPECT_EQ(actions[0]["edit"]["changes"][named_uri],
	          json({{{"range", range(5, 12, 12)}, {"newText", "\nmessage 2\nmessage 3"}}}));
}

// A name that names nothing of its field's kind is no use of any item.
TEST(LspDocuments, AWrongNameNamesNoItem)
{
	lsp_client c;
	c.initialize();
	open(c, "word * 255\nmessage @m M\nstatus * *\n  do GOTO @m\n  do MESSAGE @n\n");
	// @m does exist, but as a message, and GOTO takes a location; @n does not exist at all. The
	// hovers below give null for both, so the message is not shown for the GOTO.
	EXPECT_EQ(shown(c.diagnostics(uri)),
	          std::vector<std::string>({"3:10: '@m' is a message; GOTO takes a location",
	                                    "4:13: unknown name '@n'; did you mean '@m' (line 2)?"}));
	EXPECT_EQ(c.request("textDocument/hover", at(uri, 3, 11))["result"], nullptr);
	EXPECT_EQ(c.request("textDocument/hover", at(uri, 4, 14))["result"], nullptr);
	c.request("shutdown", nullptr);
	c.notify("exit", nullptr);
	EXPECT_EQ(c.finish(), 0);
}

}
