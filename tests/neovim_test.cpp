// The language server in a real editor: neovim's own client, headless,
// starts morvel --lsp on the sample game's source with a planted fault and
// reports what it received (tests/lsp_neovim.lua writes it down).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support.h"

namespace {

// Starts neovim headless in a scratch folder and compares the result file that its Lua script
// leaves there with the expected text. Each test writes the game file first, takes line numbers
// from that same text through line_of, and passes them to the script in a request file or in
// environment variables. The first test plants two faults, asks about them, repairs them through
// the editor and asks again; the second takes its configuration out of the editors guide. HOME and
// the XDG folders point into the scratch folder, which keeps the user's own setup out of the run.
bool neovim_installed()
{
	return std::system("command -v nvim >/dev/null 2>&1") == 0;
}

// The line (from 1) of the first line that starts with this text.
int line_of(const std::string &text, const std::string &start)
{
	int line = 1;
	// For "a\nbc\n" and the start "bc", at goes 0, 2 while line goes 1, 2, so the answer is 2. The
	// break below matters: with no newline left, npos + 1 is 0 and the search would begin again at
	// the top without end.
	for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, line++) {
		if (text.compare(at, start.size(), start) == 0)
			return line;
		if (text.find('\n', at) == std::string::npos)
			break;
	}
	ADD_FAILURE() << "no line starts with " << start;
	// 0 is no real line, and the failure recorded above fails the test while letting it run on;
	// ASSERT cannot be used in a function that returns a value.
	return 0;
}

std::string replaced(std::string text, const std::string &what, const std::string &with)
{
	std::size_t at = text.find(what);
	EXPECT_NE(at, std::string::npos) << what;
	return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

TEST(Neovim, ShowsDiagnosticsHoverDefinitionReferencesAndOutline)
{
	if (!neovim_installed()) {
		ASSERT_EQ(std::getenv("CI"), nullptr) << "neovim is not installed: tools/setup test installs it";
		GTEST_SKIP() << "neovim is not installed: tools/setup test installs it";
	}
	Scratch s;
	std::string sample = read_file(SAMPLE_SOURCE);
	// Both replacements stay within their line, so the number of lines does not change and either
	// fault can later be repaired by its line number. Only the first match of each text is
	// changed.
	std::string game =
		replaced(replaced(sample, "  do MESSAGE 12\n", "  do MESAGE 12\n"), "  exit UP 1\n", "  exit UP 77\n");
	write_file(s.path("gullrock.game"), Bytes(game.begin(), game.end()));
	int fault = line_of(game, "  do MESAGE 12");
	int exit_line = line_of(game, "  exit NORT 1"), far = line_of(game, "  exit UP 77");
	// The space after the 3 keeps a line such as "message 30" from matching.
	int message_3 = line_of(game, "message 3 ");
	int uses_3 = line_of(game, "  do MESSAGE 3");
	// Columns count from 1: in "  do MESSAGE 3" the 3 stands at 14, in a "message 3" line at 9,
	// and NORT in "  exit NORT 1" at 8. The two set requests put the sample's own lines back, so
	// the second diagnostics request should find nothing.
	std::string ask = "diagnostics\n"
	                  "hover " +
	                  std::to_string(uses_3) +
	                  " 14\n"
	                  "definition " +
	                  std::to_string(uses_3) +
	                  " 14\n"
	                  "references " +
	                  std::to_string(message_3) +
	                  " 9\n"
	                  "hover " +
	                  std::to_string(exit_line) +
	                  " 8\n"
	                  "symbols\n"
	                  "set " +
	                  std::to_string(fault) +
	                  "   do MESSAGE 12\n"
	                  "set " +
	                  std::to_string(far) +
	                  "   exit UP 1\n"
	                  "diagnostics\n"
	                  "rename " +
	                  std::to_string(line_of(game, "word LANT ")) + " 6 LAMQ\n";
	// The unnamed stream is destroyed at the end of this statement, which flushes and closes the
	// file before neovim reads it.
	std::ofstream(s.path("ask")) << ask;
	// The cd makes the relative names ask, result and nvim.out land in the scratch folder. If the
	// editor hangs, timeout ends it with a status other than 0, and the check below then prints
	// its output.
	std::string command =
		"cd '" + s.dir + "' && HOME='" + s.dir + "' XDG_CONFIG_HOME='" + s.dir + "' XDG_STATE_HOME='" + s.dir +
		"' XDG_DATA_HOME='" + s.dir + "' XDG_CACHE_HOME='" + s.dir +
		"' MORVEL='" MORVEL_BINARY "' GAME=gullrock.game ASK=ask RESULT=result "
		"timeout 120 nvim --headless --clean -n -i NONE -S '" LSP_NEOVIM_SCRIPT "' >nvim.out 2>&1";
	ASSERT_EQ(std::system(command.c_str()), 0) << read_file(s.path("nvim.out"));
	std::string result = read_file(s.path("result"));
	// The rename must make one edit for each occurrence. The same count serves for edits and
	// lines, so no line may hold the word twice.
	int lant = 0;
	for (std::size_t at = game.find("LANT"); at != std::string::npos; at = game.find("LANT", at + 1))
		lant++;

	std::string expected = "diagnostic " + std::to_string(far) +
	                       ":11 2 exit 1 (word 5 UP to 77): location 77 does not exist (the game has 6 locations)\n"
	                       "diagnostic " +
	                       std::to_string(fault) +
	                       ":6 1 unknown action 'MESAGE'\n"
	                       "hover message 3: At the back of the drawer you find a box of matches.\n"
	                       "definition -> " +
	                       std::to_string(message_3) +
	                       ":1\n"
	                       "references -> " +
	                       std::to_string(message_3) + ":9 " + std::to_string(uses_3) +
	                       ":14\n"
	                       "hover word 1: NORT, N\n";
	// This must stop the test on a mismatch, because substr below throws when the result is
	// shorter than the expected text.
	ASSERT_TRUE(result.starts_with(expected)) << result;
	std::string rest = result.substr(expected.size());
	EXPECT_TRUE(rest.starts_with("vocabulary: word 1: NORT | word 1: N | word 2: SOUT")) << rest;
	EXPECT_NE(rest.find("\nmessages: message 0: [THE LIGHT ON GULL] | message 1: The cottage door is"),
	          std::string::npos)
		<< rest;
	for (const char *section : {"locations: ", "objects: ", "action table: ", "status table: "})
		EXPECT_NE(rest.find(std::string("\n") + section), std::string::npos) << section << rest;
	// After the fix, no diagnostic; the session ends as the protocol says.
	EXPECT_TRUE(rest.ends_with("\nexit 0\n")) << rest;
	// A word renamed: its word line and every entry that writes it.
	EXPECT_NE(rest.find("\nrename -> " + std::to_string(lant) + " edits, " + std::to_string(lant) + " lines\n"),
	          std::string::npos)
		<< rest;
	// The first diagnostics were cut off with the expected prefix, so one found here would come
	// from the request after the repairs.
	EXPECT_EQ(rest.find("\ndiagnostic "), std::string::npos) << rest;
}

// The editors guide's setup for neovim 0.7, as written there: the game's
// file type starts the server, omnifunc is the client's, K shows a hover.
TEST(Neovim, TheGuidesSetupForNeovim07SetsOmnifuncAndK)
{
	if (!neovim_installed()) {
		ASSERT_EQ(std::getenv("CI"), nullptr) << "neovim is not installed: tools/setup test installs it";
		GTEST_SKIP() << "neovim is not installed: tools/setup test installs it";
	}
	std::string guide = read_file(EDITORS_GUIDE);
	// If the heading is missing, the inner find gives npos and the outer search from there gives
	// npos too, so one check covers both.
	std::size_t from = guide.find("```lua\n", guide.find("Neovim 0.7"));
	ASSERT_NE(from, std::string::npos);
	// Skips the opening fence, which is 7 characters with its newline.
	from += 7;
	std::string setup = guide.substr(from, guide.find("```", from) - from);
	ASSERT_NE(setup.find("omnifunc"), std::string::npos) << setup;
	Scratch s;
	std::ofstream(s.path("init.lua")) << setup;
	std::filesystem::create_directory(s.path("bin"));
	std::filesystem::create_symlink(MORVEL_BINARY, s.path("bin/morvel"));
	std::string sample = read_file(SAMPLE_SOURCE);
	write_file(s.path("gullrock.game"), Bytes(sample.begin(), sample.end()));
	int uses_3 = line_of(sample, "  do MESSAGE 3");
	// The scratch bin folder comes first in PATH, so the name morvel means the binary under test.
	// The --cmd runs before init.lua is read, so the file type rule is in place when the game is
	// opened.
	std::string command = "cd '" + s.dir + "' && HOME='" + s.dir + "' XDG_CONFIG_HOME='" + s.dir +
	                      "' XDG_STATE_HOME='" + s.dir + "' XDG_DATA_HOME='" + s.dir + "' XDG_CACHE_HOME='" +
	                      s.dir + "' PATH='" + s.dir +
	                      "/bin':\"$PATH\" GAME=gullrock.game RESULT=result LINE=" + std::to_string(uses_3) +
	                      " COL=14 timeout 120 nvim --headless -u init.lua -i NONE -n"
	                      " --cmd 'autocmd BufRead,BufNewFile *.game setfiletype morvel'"
	                      " -S '" NEOVIM_GUIDE_SCRIPT "' >nvim.out 2>&1";
	ASSERT_EQ(std::system(command.c_str()), 0) << read_file(s.path("nvim.out"));
	EXPECT_EQ(read_file(s.path("result")), "filetype morvel\n"
	                                       "omnifunc v:lua.vim.lsp.omnifunc\n"
	                                       "K message 3: At the back of the drawer you find a box of matches.\n");
}

}
