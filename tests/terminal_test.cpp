// A game's texts and words are outside input: listed to a terminal, every
// byte that would drive it is shown instead; to a file the listing keeps
// the stored bytes. The JSON document on a terminal escapes every
// character from DEL up, and to a file keeps them as UTF-8.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support.h"

namespace {

// The form a reader of the terminal should see, written out by hand.
std::string shown(const std::string &stored)
{
	static const char hex[] = "0123456789abcdef";
	std::string out;
	for (unsigned char b : stored) {
		if (b == '\n' || b == '\t' || (b >= ' ' && b <= '~'))
			out += static_cast<char>(b);
		else if (b == 127)
			out += "^?";
		else if (b < 32)
			out += std::string("^") + static_cast<char>('@' + b);
		else
			out += std::string("\\x") + hex[b >> 4] + hex[b & 15];
	}
	return out;
}

TEST(Terminal, ControlBytesAreShownOnATerminalAndKeptInAFile)
{
	Database db;
	db.vocabulary = {{std::string("\x9b\x00"
	                              "A\x7f",
	                              4),
	                  1},
	                 {"*END", 255}};
	// Retitles the window, clears the screen, hides a line behind a carriage
	// return, and ends on a full 40-column line made of control bytes.
	db.messages = {text("\x1b]0;owned\x07\x1b[2J"
	                    "plain\rhidden\ttab\x7f"),
	               text(std::string(36, 'x') + "\x1b\x1b\x01\x02"
	                                           "next line")};
	Scratch s;
	write_file(s.path("EDT40.EXE"), edt_file(lay_out(db, edt40), edt40));
	Result to_file = run_morvel(s, {"EDT40.EXE"});
	const std::string messages = "Message   0\n\x1b]0;owned\x07\x1b[2Jplain\rhidden\ttab\x7f\n\n"
	                             "Message   1\n" +
	                             std::string(36, 'x') + "\x1b\x1b\x01\x02\nnext line\n\n";
	EXPECT_EQ(section(to_file.out, "Message text"), messages);
	EXPECT_EQ(section(to_file.out, "Vocabulary text"), std::string("\x9b\x00"
	                                                               "A\x7f",
	                                                               4) +
	                                                           "    1\n*END  255\n\n");
	EXPECT_EQ(to_file.status, 0);

	Result on_terminal = run_on_terminal(s, {"EDT40.EXE"}, 1);
	EXPECT_EQ(on_terminal, (Result{shown(to_file.out), to_file.err, 0}));
	EXPECT_EQ(section(on_terminal.out, "Message text"), "Message   0\n^[]0;owned^G^[[2Jplain^Mhidden\ttab^?\n\n"
	                                                    "Message   1\n" +
	                                                            std::string(36, 'x') + "^[^[^A^B\nnext line\n\n");
	EXPECT_EQ(section(on_terminal.out, "Vocabulary text"), "\\x9b^@A^?    1\n*END  255\n\n");
}

// The document as a terminal gets it, written out by hand: DEL and each
// character of two bytes of UTF-8 (a word's byte from 128 up) as \u00xx.
std::string ascii_document(const std::string &document)
{
	static const char hex[] = "0123456789abcdef";
	std::string out;
	for (std::size_t k = 0; k < document.size(); k++) {
		unsigned char b = static_cast<unsigned char>(document[k]);
		if (b < 127) {
			out += static_cast<char>(b);
			continue;
		}
		int c = b == 127 ? b : (b & 0x1f) << 6 | (static_cast<unsigned char>(document[++k]) & 0x3f);
		out += std::string("\\u00") + hex[c >> 4] + hex[c & 15];
	}
	return out;
}

TEST(Terminal, DocumentEscapesEveryCharacterFromDelUpOnATerminalAndKeepsItInAFile)
{
	Database db;
	db.vocabulary = {{std::string("\x9b\x00"
	                              "\xe9\x7f",
	                              4),
	                  1},
	                 {"*END", 255}};
	db.messages = {text("\x1b]0;owned\x07 caf\x7f \"q\" \\"), text(std::string(40, '\x7f'))};
	db.locations = {{inverse("dark") + text("\x7f room"), {}}};
	Scratch s;
	write_file(s.path("EDT40.EXE"), edt_file(lay_out(db, edt40), edt40));
	Result to_file = run_morvel(s, {"--json", "EDT40.EXE"});
	EXPECT_EQ(to_file.status, 0);
	EXPECT_NE(to_file.out.find(R"({"word":")"
	                           "\xc2\x9b"
	                           R"(\u0000)"
	                           "\xc3\xa9\x7f"
	                           R"(","number":1})"),
	          std::string::npos)
		<< to_file.out;
	EXPECT_NE(to_file.out.find(R"("text":"\u001b]0;owned\u0007 caf)"
	                           "\x7f"
	                           R"( \"q\" \\")"),
	          std::string::npos);

	Result on_terminal = run_on_terminal(s, {"--json", "EDT40.EXE"}, 1);
	EXPECT_EQ(on_terminal, (Result{ascii_document(to_file.out), to_file.err, 0}));
	EXPECT_NE(on_terminal.out.find(R"({"word":"\u009b\u0000\u00e9\u007f","number":1})"), std::string::npos)
		<< on_terminal.out;
	EXPECT_NE(on_terminal.out.find(R"("text":"dark\u007f room","inverse":[[0,4]])"), std::string::npos);
	EXPECT_EQ(nlohmann::json::parse(on_terminal.out), nlohmann::json::parse(to_file.out));
}

}
