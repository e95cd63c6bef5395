// morvel --shelf over a folder as collections are kept: files, archives,
// copies of one game, damaged copies, what is no game, and a folder that
// cannot be read; in text and JSON Lines, the same in every order of
// finishing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>

#include "../src/image/digest.h"
#include "archive_support.h"
#include "damage.h"
#include "support.h"

namespace {

// The digest is taken over the bare image as lay_out() gives it, before edt_file() wraps it, so
// files holding the same image share one digest.
std::string digest_of(const Bytes &image)
{
	return sha256_hex(std::string(image.begin(), image.end()));
}

const Bytes image80 = lay_out(whole_game(), edt80), image40 = lay_out(whole_game(), edt40);
// What the shelf says of whole_game() in either variant, ending just where the digest is appended.
// A change to that game has to be followed here and in the numbers of the JSON test.
const std::string counts = "2 messages, 2 locations, 2 objects, 3 words, 4 entries, 0 findings, sha256 ";

// The damaged copy: its movement lists run off the image.
Damage movement_damage()
{
	// Found by table name rather than by index, so the order of damages() does not matter.
	for (const Damage &d : damages())
		if (std::string(d.table) == "movement")
			return d;
	throw std::runtime_error("no damaged movement");
}

// Builds the disks folder for an unprivileged reader: what should be readable is opened up first,
// and the locked folder is shut last.
struct Shelf {
	Scratch s;
	Shelf()
	{
		namespace fs = std::filesystem;
		fs::create_directories(s.path("disks/sub"));
		fs::create_directories(s.path("disks/locked"));
		write_file(s.path("disks/EDT80.EXE"), edt_file(image80, edt80));
		write_file(s.path("disks/sub/copy.exe"), edt_file(image80, edt80));
		write_file(s.path("disks/broken.exe"), edt_file(movement_damage().image, edt80));
		write_file(s.path("disks/notes.txt"), Bytes{'h', 'i', '\n'});
		write_file(s.path("disks/locked/EDT80.EXE"), edt_file(image80, edt80));
		// EDT80 stands before EDT40 on purpose: the expected lines follow the members' order in
		// the archive, not their names.
		write_archive(s.path("disks/gull.zip"), "zip",
		              {{"GAME/EDT80.EXE", edt_file(image80, edt80)},
		               {"GAME/EDT40.EXE", edt_file(image40, edt40)},
		               {"README", Bytes{'x'}}});
		std::string zip = read_file(s.path("disks/gull.zip"));
		// The first 100 bytes keep the start of the zip but lose its central directory, which
		// stands at the end.
		write_file(s.path("disks/cut.zip"), Bytes(zip.begin(), zip.begin() + 100));
		chmod(s.dir.c_str(), 0755);
		for (const char *folder : {"disks", "disks/sub"})
			chmod(s.path(folder).c_str(), 0755);
		// This walk goes into disks/locked as well, so it has to come before that folder's mode
		// becomes 0; afterwards an ordinary user's walk would throw there.
		for (const fs::directory_entry &e : fs::recursive_directory_iterator(s.dir))
			if (e.is_regular_file())
				chmod(e.path().c_str(), 0644);
		chmod(s.path("disks/locked").c_str(), 0);
	}
	// The destructor's body runs before the member s is destroyed, so the folder can be entered
	// again by the time the scratch folder is dealt with.
	~Shelf() { chmod(s.path("disks/locked").c_str(), 0755); }
};

TEST(Shelf, CataloguesFilesArchivesCopiesAndWhatCannotBeRead)
{
	Shelf f;
	const std::string d80 = digest_of(image80), d40 = digest_of(image40);
	// Root passes over permission bits, so the locked folder gives its error only when the program
	// runs as another user.
	Result r = run_morvel_as_nobody(f.s, {"--shelf", "disks"});
	std::vector<std::string> lines = text_lines(r.out);
	// Seven rows and the closing count. The game inside disks/locked gets no row, since its folder
	// cannot be listed.
	ASSERT_EQ(lines.size(), 8u) << r.out;
	EXPECT_EQ(lines[0], "disks/EDT80.EXE: EDT80, " + counts + d80);
	EXPECT_EQ(lines[1].rfind("disks/broken.exe: EDT80, ", 0), 0u) << lines[1];
	EXPECT_NE(lines[1].find(", not read to the end: movement"), std::string::npos) << lines[1];
	EXPECT_EQ(lines[2].rfind("disks/cut.zip: Damaged archive: ", 0), 0u) << lines[2];
	EXPECT_EQ(lines[3], "disks/gull.zip:GAME/EDT80.EXE: EDT80, " + counts + d80 + ", same database as line 1");
	EXPECT_EQ(lines[4], "disks/gull.zip:GAME/EDT40.EXE: EDT40, " + counts + d40);
	EXPECT_EQ(lines[5], "disks/locked: Cannot read folder: Permission denied");
	EXPECT_EQ(lines[6], "disks/sub/copy.exe: EDT80, " + counts + d80 + ", same database as line 1");
	// The one file is notes.txt; the archive's README is not counted.
	EXPECT_EQ(lines[7], "Other files, which hold no EDT file: 1");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 1);

	// The same lines however many threads finish in whatever order.
	for (const char *jobs : {"1", "3", "16"})
		EXPECT_EQ(run_morvel_as_nobody(f.s, {"--shelf", "-j", jobs, "disks"}), r) << jobs;
}

TEST(Shelf, JsonLinesHoldTheSameFields)
{
	Shelf f;
	// Rows follow the order of the arguments, so here the copy in disks/sub comes first and the
	// archive's EDT80.EXE becomes the copy, with same_as 1.
	Result r = run_morvel_as_nobody(f.s, {"--shelf", "--json", "disks/sub", "disks/gull.zip", "disks/locked"});
	std::vector<std::string> lines = text_lines(r.out);
	ASSERT_EQ(lines.size(), 5u) << r.out;
	std::vector<nlohmann::json> docs;
	for (const std::string &line : lines)
		docs.push_back(nlohmann::json::parse(line));
	// The whole object is compared, so a missing or an added field fails. same_as is null on the
	// first row that holds a database.
	const nlohmann::json first = {{"where", "disks/sub/copy.exe"},
	                              {"variant", "EDT80"},
	                              {"sha256", digest_of(image80)},
	                              {"messages", 2},
	                              {"locations", 2},
	                              {"objects", 2},
	                              {"words", 3},
	                              {"entries", 4},
	                              {"unread", nlohmann::json::array()},
	                              {"findings", 0},
	                              {"same_as", nullptr}};
	EXPECT_EQ(docs[0], first);
	EXPECT_EQ(docs[1]["where"], "disks/gull.zip:GAME/EDT80.EXE");
	EXPECT_EQ(docs[1]["same_as"], 1);
	EXPECT_EQ(docs[2]["variant"], "EDT40");
	EXPECT_EQ(docs[3],
	          (nlohmann::json{{"where", "disks/locked"}, {"error", "Cannot read folder: Permission denied"}}));
	// The archive's README is a member, not a file of the shelf.
	EXPECT_EQ(docs[4], (nlohmann::json{{"other_files", 0}}));
	EXPECT_EQ(r.status, 1);
	// Each line a document for an independent parser too.
	write_file(f.s.path("lines"), Bytes(r.out.begin(), r.out.end()));
	// json.loads raises on a bad line, which makes python3 exit with a status other than 0. The
	// newline inside the quotes is needed, as Python takes no for statement after an import and a
	// semicolon.
	EXPECT_EQ(std::system(("python3 -c 'import json,sys\nfor l in open(sys.argv[1]): json.loads(l)' '" +
	                       f.s.path("lines") + "'")
	                              .c_str()),
	          0);
}

// A shelf of whole games alone ends with status 0, though they have findings.
TEST(Shelf, FindingsAreNoDamage)
{
	Scratch s;
	Database db = whole_game();
	// The game has two locations, 0 and 1, so an object starting at 7 is nowhere, which makes
	// exactly one finding.
	db.objects[0].start = 7;
	write_file(s.path("odd.exe"), edt_file(lay_out(db, edt80), edt80));
	Result r = run_morvel(s, {"--shelf", "odd.exe"});
	EXPECT_NE(r.out.find(", 1 findings, "), std::string::npos) << r.out;
	EXPECT_EQ(r.status, 0);
	// The shelf tells a file it cannot open as a row on standard output, where --check uses
	// standard error, and does not count it among the other files.
	EXPECT_EQ(run_morvel(s, {"--shelf", "absent"}), (Result{"absent: Unable to load file: No such file or "
	                                                        "directory\nOther files, which hold no EDT file: 0\n",
	                                                        "", 1}));
}

// --check over several FILEs: each line with its FILE, the archive's
// members by ARCHIVE:MEMBER, the next FILE checked after one that fails.
TEST(Shelf, CheckTakesSeveralFiles)
{
	Scratch s;
	Database db = whole_game();
	db.objects[0].start = 7;
	write_file(s.path("odd.exe"), edt_file(lay_out(db, edt40), edt40));
	write_file(s.path("EDT80.EXE"), edt_file(image80, edt80));
	write_archive(s.path("two.zip"), "zip",
	              {{"A/ODD.EXE", edt_file(lay_out(db, edt80), edt80)}, {"B/EDT80.EXE", edt_file(image80, edt80)}});
	write_file(s.path("game.txt"), Bytes{'m', 'e', 's', 's', 'a', 'g', 'e', '\n'});
	std::string single = run_morvel(s, {"--check", "odd.exe"}).out;
	ASSERT_EQ(single.rfind("odd.exe:", 0), 0u);
	// Drops the 8 characters of "odd.exe:" and the final newline, 9 in all, leaving the finding's
	// text to be expected behind other names.
	std::string finding = single.substr(8, single.size() - 9);
	Result r = run_morvel(s, {"--check", "odd.exe", "absent", "EDT80.EXE", "two.zip", "game.txt"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "absent: Unable to load file: No such file or directory\n");
	std::vector<std::string> lines = text_lines(r.out);
	// EDT80.EXE and the archive's B/EDT80.EXE have no findings and so print nothing. How many
	// lines game.txt gives is left open.
	ASSERT_GE(lines.size(), 3u) << r.out;
	EXPECT_EQ(lines[0], "odd.exe:" + finding);
	EXPECT_EQ(lines[1], "two.zip:A/ODD.EXE:" + finding);
	EXPECT_EQ(lines[2].rfind("game.txt:", 0), 0u);
	// Both games are without findings, so the status comes from the second argument:
	// ARCHIVE:MEMBER is how lines name a member, not a FILE to give.
	EXPECT_EQ(run_morvel(s, {"--check", "EDT80.EXE", "two.zip:B/EDT80.EXE"}).status, 1);
	// The option applies to both FILEs: the plain one is refused, and the archive after it is
	// still checked.
	EXPECT_EQ(run_morvel(s, {"--check", "EDT80.EXE", "--member", "A/ODD.EXE", "two.zip"}),
	          (Result{"two.zip:A/ODD.EXE:" + finding + "\n", "EDT80.EXE: Option --member needs an archive\n", 1}));
}

}

namespace {

bool shelf_check_installed()
{
	return std::system("command -v chromium >/dev/null 2>&1") == 0 &&
	       std::system("command -v node >/dev/null 2>&1") == 0 &&
	       std::filesystem::exists(PAGE_CHECK_DIR "/node_modules/puppeteer-core");
}

// The page in chromium: every row in path order with the copies of a
// database under its first, each copy's link leading to that row, the
// findings under their game, and a hostile name shown as text.
TEST(Shelf, PageInABrowser)
{
	if (!shelf_check_installed()) {
		// On CI a missing browser fails the test and returns here; elsewhere the test is skipped.
		ASSERT_EQ(std::getenv("CI"), nullptr)
			<< "chromium or puppeteer-core is missing: tools/setup test installs them";
		GTEST_SKIP() << "chromium or puppeteer-core is missing: tools/setup test installs them";
	}
	Shelf f;
	Database db = whole_game();
	db.objects[0].start = 7;
	// The name holds characters that HTML treats specially. Its "<" also sorts before "E", so this
	// game takes the first row and EDT80.EXE the second, hence #g2 below.
	const std::string hostile = "disks/<b>&\"odd\".exe";
	write_file(f.s.path(hostile), edt_file(lay_out(db, edt80), edt80));
	// Made after the fixture set its modes, so it needs its own for the other user to read it.
	chmod(f.s.path(hostile).c_str(), 0644);
	Result r = run_morvel_as_nobody(f.s, {"--shelf", "--html", "disks"});
	EXPECT_EQ(r.status, 1);
	write_file(f.s.path("shelf.html"), Bytes(r.out.begin(), r.out.end()));
	std::string out = f.s.path("found.json");
	// A browser that hangs is ended after 120 seconds, and the status is then not 0.
	ASSERT_EQ(std::system(("timeout 120 node '" PAGE_CHECK_DIR "/shelf_check.js' '" + f.s.path("shelf.html") +
	                       "' '" + out + "'")
	                              .c_str()),
	          0);
	nlohmann::json found = nlohmann::json::parse(read_file(out));
	EXPECT_EQ(found["strangers"], 0);
	std::vector<std::string> order, copies;
	int hostile_rows = 0;
	for (const nlohmann::json &row : found["rows"]) {
		order.push_back(row["cells"][0]);
		if (row["copy"])
			copies.push_back(row["cells"][0]);
		for (const nlohmann::json &link : row["links"]) {
			EXPECT_EQ(link["to"], "#g2") << row["cells"][0]; // the first EDT80.EXE, after the odd name
			EXPECT_TRUE(link["there"]);
		}
		if (row["cells"][0] == hostile) {
			hostile_rows++;
			Result check = run_morvel(f.s, {"--check", hostile});
			std::vector<std::string> listed;
			for (const std::string &line : text_lines(check.out))
				listed.push_back(line.substr(line.find("exe:") + 4));
			EXPECT_EQ(row["findings"], listed);
			EXPECT_EQ(row["cells"][8], "1");
		}
	}
	// Without this, a page lacking the row would pass, as the checks inside the loop would never
	// run.
	EXPECT_EQ(hostile_rows, 1);
	EXPECT_EQ(order, (std::vector<std::string>{hostile, "disks/EDT80.EXE", "disks/gull.zip:GAME/EDT80.EXE",
	                                           "disks/sub/copy.exe", "disks/broken.exe", "disks/cut.zip",
	                                           "disks/gull.zip:GAME/EDT40.EXE", "disks/locked"}));
	EXPECT_EQ(copies, (std::vector<std::string>{"disks/gull.zip:GAME/EDT80.EXE", "disks/sub/copy.exe"}));
}

}

namespace {

// Archives that take a while to read through: each expands to 250 MiB of
// nothing, some half a second's work, so five take seconds on one thread.
TEST(Shelf, ProgressOnATerminalOnly)
{
	Scratch s;
	std::filesystem::create_directory(s.path("slow"));
	write_zeros_archive(s.path("slow/00.tgz"), "tar.gz", "ZEROS", std::size_t{250} << 20);
	// Hard links named 11.tgz to 14.tgz make five files in all without compressing the zeros
	// again.
	for (int k = 1; k < 5; k++)
		std::filesystem::create_hard_link(s.path("slow/00.tgz"),
		                                  s.path("slow/" + std::to_string(k + 10) + ".tgz"));
	// One job reads the archives in turn, which keeps the run long enough for progress to appear.
	const std::vector<std::string> args = {"--shelf", "-j", "1", "slow"};
	Result piped = run_morvel(s, args);
	// Comparing the whole result also shows that standard error stays empty when it is no
	// terminal.
	EXPECT_EQ(piped, (Result{"Other files, which hold no EDT file: 5\n", "", 0}));
	Result shown = run_on_terminal(s, args, 2);
	EXPECT_EQ(shown.out, piped.out);
	EXPECT_EQ(shown.status, 0);
	EXPECT_NE(shown.err.find(" of 5 files: slow/"), std::string::npos) << shown.err;
	// The sequence returns to the start of the line and erases it, so a progress text replaces the
	// one before.
	EXPECT_EQ(shown.err.rfind("\r\033[K", 0), 0u) << shown.err;
	EXPECT_TRUE(shown.err.ends_with("\r\033[K")) << shown.err; // cleared at the end
}

}
