// Games that git can diff: "--source --salvage" writes a damaged file's
// source as a success, and the two lines of the recipe make "git diff"
// and "git log -p" show the game's source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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
		EXPECT_NE(plain.out.find(" could not be read from here on"), std::string::npos);
		for (const char *first : {"--source", "--salvage"}) {
			std::string second = first == std::string("--source") ? "--salvage" : "--source";
			EXPECT_EQ(run_morvel(s, {first, second, "EDT80.EXE"}), (Result{plain.out, plain.err, 0}));
		}
	}
	Scratch s;
	EXPECT_EQ(run_morvel(s, {"--source", "--salvage", "absent.exe"}), (Result{"", "Unable to load file\n", 1}));
}

// Runs a shell script in the folder with git kept from the user's own
// settings; returns its standard output, or a line saying it failed.
std::string shell(const Scratch &s, const std::string &script)
{
	std::ofstream(s.path("script.sh")) << "set -e\ncd '" << s.dir << "'\n"
	                                   << "export HOME='" << s.dir << "' GIT_CONFIG_NOSYSTEM=1\n" << script;
	std::string command = "sh '" + s.path("script.sh") + "' >'" + s.path("script.out") + "' 2>&1";
	if (std::system(command.c_str()) != 0)
		return "(the script failed)\n" + read_file(s.path("script.out"));
	return read_file(s.path("script.out"));
}

TEST(Salvage, GitDiffShowsTheChangedSourceLine)
{
	Scratch s;
	Database db = whole_game();
	write_file(s.path("GAME.EXE"), edt_file(lay_out(db, edt80), edt80));
	ASSERT_EQ(shell(s, "git init -q\n"
	                   "git config user.name Tester\n"
	                   "git config user.email tester@example.org\n"
	                   "echo '*.EXE diff=morvel' >.gitattributes\n"
	                   "git config diff.morvel.textconv \"'" MORVEL_BINARY "' --source --salvage\"\n"
	                   "git add .gitattributes GAME.EXE\n"
	                   "git commit -qm first\n"),
	          "");
	db.messages[1] = text("Farewell.");
	write_file(s.path("GAME.EXE"), edt_file(lay_out(db, edt80), edt80));
	std::string diff = shell(s, "git commit -qam second\ngit diff HEAD~1 HEAD\n");
	EXPECT_NE(diff.find("\n-message 1 Bye.\n+message 1 Farewell.\n"), std::string::npos) << diff;
	EXPECT_EQ(diff.find("Binary files"), std::string::npos) << diff;

	write_file(s.path("GAME.EXE"), edt_file(damages()[0].image, edt80));
	std::string damaged = shell(s, "git diff\ngit commit -qam third\ngit log -p >/dev/null\n");
	EXPECT_NE(damaged.find("+# The vocabulary could not be read from here on"), std::string::npos) << damaged;
	EXPECT_EQ(damaged.find("(the script failed)"), std::string::npos) << damaged;
}

}
