// The run as a whole: command line, identification, loading, the banner,
// the order of sections, and every way a run can fail before listing.
#include <gtest/gtest.h>

#include <filesystem>

#include "support.h"

namespace {

// Runs the morvel program from start to finish and compares standard output, standard error and
// exit status with what each command line and file should give. Most tests build a Database, let
// lay_out and edt_file make a file of it, and pass that to run_on, which writes it into a fresh
// folder and runs there. Expected listings are a banner followed by the empty database's body,
// into which with_message puts one message. The identification tests then damage or shorten
// finished files with with_bytes_at and cut, to reach the failures that come before any listing.
const std::string empty_listing_body = "\n"
				       "== Vocabulary text ==\n\n"
				       "*END  255\n\n"
				       "== Message text ==\n\n"
				       "== Location descriptions ==\n\n"
				       "== Movement table ==\n\n"
				       "== Object descriptions ==\n\n"
				       "== Object starting locations ==\n\n"
				       "== Vocabulary action table ==\n\n"
				       "== Status table ==\n\n"
				       "== # of portable objects ==\n\n"
				       "  0\n\n"
				       "== Display colors ==\n\n"
				       "Border         0 (black)\n"
				       "Screen color   0 (black)\n"
				       "Text color     7 (light gray)\n\n"
				       "== AdventureWriter messages ==\n\n";

TEST(Run, EmptyDatabaseListsEveryTitleInOrder)
{
	for (const Variant *v : {&edt80, &edt40}) {
		Result r = list(Database{}, *v);
		// The banner goes to both streams, but "Done." only to standard error, so redirecting
		// standard output keeps that word out of the listing.
		EXPECT_EQ(r, (Result{banner(v->file_name, *v) + empty_listing_body,
		                     banner(v->file_name, *v) + "Done.\n", 0}));
	}
}

// Writes the file at the path inside a fresh folder, making the folders
// that the path names, and runs morvel there with these arguments.
Result run_on(const Bytes &file, const std::string &path, const std::vector<std::string> &args)
{
	Scratch s;
	std::filesystem::path at = s.path(path);
	// For a bare name the parent is the scratch folder itself, and nothing is made. Only a slash
	// separates folders here; a backslash is an ordinary character of a name.
	std::filesystem::create_directories(at.parent_path());
	write_file(at.string(), file);
	return run_morvel(s, args);
}

// The empty database's listing with one message shown as given.
std::string with_message(const std::string &shown)
{
	std::string body = empty_listing_body;
	const std::string title = "== Message text ==\n\n";
	// The title must stand in the body exactly as written above. If it were missing, npos plus its
	// 20 characters would wrap round to 19, and the message would land in the wrong place without
	// an error.
	return body.insert(body.find(title) + title.size(), "Message   0\n" + shown + "\n\n");
}

// These four failures come before the banner, so standard output is empty and standard error holds
// the one message. They differ in how far the run got: no path given, a file that cannot be
// opened, one that ends too soon, and one without a known signature.
const Result no_input_file{"", "No input file\n", 1};
const Result unable_to_load{"", "Unable to load file\n", 1};
const Result cannot_read{"", "Cannot read block in file\n", 1};
const Result invalid_file{"", "Invalid ADVENTUREWRITER file\n", 1};

TEST(Run, OptionOnlyAsTheFirstOfTwoWords)
{
	Database db;
	// One inverse word before a normal one makes the option visible: without -i the message reads
	// "DARK room", with it "[DARK] room".
	db.messages = {inverse("DARK") + text(" room")};
	const Bytes file = edt_file(lay_out(db, edt80), edt80);
	const Result plain = completed(banner("EDT80.EXE") + with_message("DARK room"));
	const Result bracketed = completed(banner("EDT80.EXE") + with_message("[DARK] room"));
	struct Case {
		const char *name;
		std::vector<std::string> args;
		Result expected;
	};
	// The folder holds only EDT80.EXE, so a word wrongly taken as the path shows up as "Unable to
	// load file". That is how "-i" alone, "-I" and "-in" prove to be read as paths.
	const Case cases[] = {
		{"no argument", {}, no_input_file},
		{"option alone is the path", {"-i"}, unable_to_load},
		{"missing file", {"EDT8.EXE"}, unable_to_load},
		{"path alone", {"EDT80.EXE"}, plain},
		{"option first", {"-i", "EDT80.EXE"}, bracketed},
		{"option second is ignored", {"EDT80.EXE", "-i"}, plain},
		{"words after the path are ignored", {"-i", "EDT80.EXE", "-i"}, bracketed},
		{"option in capitals is a path", {"-I", "EDT80.EXE"}, unable_to_load},
		{"option is the whole word", {"-in", "EDT80.EXE"}, unable_to_load},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(run_on(file, "EDT80.EXE", c.args), c.expected);
	}
}

// The options that begin with "--" come before the file, and "-h" is one
// only alone; everything else keeps the listing's own command line.
const std::string usage =
	"usage: morvel [-i] FILE | --json FILE | --map FILE | --check FILE... | --html FILE"
	" | --source [--salvage] [--names | --names-from OLD] FILE | --shelf [--json | --html] [-j N] PATH..."
	" | --build SOURCE --host HOST -o OUT [--compact] | --lsp | --help | --version\n";
// Begins with usage, which must stay defined above it: constants of one source file are
// initialised in the order they are written, and this one would otherwise copy a string not yet
// built.
const std::string help = usage +
                         "\n"
                         "Lists the game database inside an AdventureWriter EDT80.EXE or EDT40.EXE.\n\n"
                         "  -i FILE        list FILE, inverse-video text marked with [ and ]\n"
                         "  --json FILE    write the database of FILE as one JSON document\n"
                         "  --map FILE     write the map of FILE as a Graphviz graph\n"
                         "  --check FILE...\n"
                         "                 report every number in each FILE or SOURCE that names nothing\n"
                         "  --html FILE    write FILE as one HTML page, its tables cross-linked\n"
                         "  --source [--salvage] [--names | --names-from OLD] FILE\n"
                         "                 write FILE in the game language; --salvage: status 0 if it\n"
                         "                 wrote one; --names: items named, references by name;\n"
                         "                 --names-from OLD: the names of an earlier source OLD\n"
                         "  --shelf [--json | --html] [-j N] PATH...\n"
                         "                 catalogue every EDT file in the files, folders and archives: one\n"
                         "                 line each, copies of one database marked; -j: N threads\n"
                         "  --build SOURCE --host HOST -o OUT [--compact]\n"
                         "                 write OUT: HOST's file with the database of SOURCE; SOURCE - is\n"
                         "                 standard input, OUT - standard output, a link's file is\n"
                         "                 replaced, a pipe or device gets the bytes; --compact lays\n"
                         "                 the whole database out afresh\n"
                         "  --lsp          serve game sources to editors: a language server on stdin and stdout\n"
                         "  -h, --help     show this help\n"
                         "  --version      show the program's name and version\n"
                         "  --compass WORD=DIR,...\n"
                         "                 with --map or --html: the game's own direction words, which\n"
                         "                 replace the built-in ones; DIR is N NE E SE S SW W NW UP or DOWN\n"
                         "  --member PATH  with a run that reads a FILE or HOST that is an archive: the\n"
                         "                 member to read, where the archive holds several EDT files\n"
                         "  -- FILE        list FILE, whatever its name\n";

TEST(Run, OptionsBeforeTheFile)
{
	Database db;
	db.messages = {inverse("DARK") + text(" room")};
	const Bytes file = edt_file(lay_out(db, edt80), edt80);
	const Result plain = completed(banner("EDT80.EXE") + with_message("DARK room"));
	// The file's name looks like an option, so this listing can only come about when "--" has
	// ended the options.
	const Result odd{banner("--odd") + with_message("DARK room"), banner("--odd") + "Done.\n", 0};
	struct Case {
		const char *name;
		std::vector<std::string> args;
		Result expected;
	};
	// Mistakes in the command line end with the usage text, while a file that cannot be loaded
	// gives its message alone. No game.txt exists in the folder, so the build cases also show that
	// the words are checked before a file is opened. The member case leaves EDT80.EXE as the file
	// to list, and fails because that is no archive. For -j, 0 is the first number below the
	// allowed range.
	const Case cases[] = {
		{"help", {"--help"}, {help, "", 0}},
		{"short help", {"-h"}, {help, "", 0}},
		{"version", {"--version"}, {"morvel 1.0\n", "", 0}},
		{"unknown option", {"--verbose", "EDT80.EXE"}, {"", "Unknown option --verbose\n" + usage, 1}},
		{"help takes no file", {"--help", "EDT80.EXE"}, {"", "Option --help takes no argument\n" + usage, 1}},
		{"json without a file", {"--json"}, {"", "Option --json takes exactly one FILE\n" + usage, 1}},
		{"map with two files",
	         {"--map", "EDT80.EXE", "extra"},
	         {"", "Option --map takes exactly one FILE\n" + usage, 1}},
		{"html without a file", {"--html"}, {"", "Option --html takes exactly one FILE\n" + usage, 1}},
		{"source with two files",
	         {"--source", "EDT80.EXE", "extra"},
	         {"", "Option --source takes exactly one FILE\n" + usage, 1}},
		{"build without its output",
	         {"--host", "EDT80.EXE", "--build", "game.txt"},
	         {"", "A build needs --build SOURCE, --host HOST and -o OUT; -o is missing\n" + usage, 1}},
		{"build word without its file",
	         {"--build", "game.txt", "-o"},
	         {"", "Option -o takes one argument\n" + usage, 1}},
		{"build word twice",
	         {"-o", "a", "--host", "EDT80.EXE", "-o", "b"},
	         {"", "Option -o is given twice\n" + usage, 1}},
		{"build with a stray word",
	         {"--build", "game.txt", "extra"},
	         {"", "Unexpected argument extra\n" + usage, 1}},
		{"build with another option",
	         {"--build", "game.txt", "--json", "x"},
	         {"", "Unknown option --json\n" + usage, 1}},
		{"output word alone is a path", {"-o"}, unable_to_load},
		{"short help with a file is a path", {"-h", "EDT80.EXE"}, unable_to_load},
		{"end of options", {"--", "EDT80.EXE"}, plain},
		{"end of options alone", {"--"}, no_input_file},
		{"single dash word alone is a path", {"-x"}, unable_to_load},
		{"words after the file", {"EDT80.EXE", "extra"}, plain},
		{"member taken out of the words",
	         {"--member", "X", "EDT80.EXE"},
	         {"", "Option --member needs an archive\n", 1}},
		{"member without its path",
	         {"EDT80.EXE", "--member"},
	         {"", "Option --member takes one argument\n" + usage, 1}},
		{"member with a run that reads no file",
	         {"--lsp", "--member", "X"},
	         {"", "Option --member goes with a run that reads a FILE\n" + usage, 1}},
		{"shelf without a path",
	         {"--shelf", "-j", "2"},
	         {"", "Option --shelf takes one PATH or more\n" + usage, 1}},
		{"shelf with a bad count",
	         {"--shelf", "-j", "0", "."},
	         {"", "Option -j takes a number of threads from 1 to 1024\n" + usage, 1}},
		{"shelf with two formats",
	         {"--shelf", "--json", "--html", "."},
	         {"", "Option --shelf takes one of --json and --html\n" + usage, 1}},
		{"shelf with another option", {"--shelf", "--map", "."}, {"", "Unknown option --map\n" + usage, 1}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(run_on(file, "EDT80.EXE", c.args), c.expected);
	}
	// Stands outside the loop because the file itself must be called --odd, where the loop always
	// writes EDT80.EXE.
	EXPECT_EQ(run_on(file, "--odd", {"--", "--odd"}), odd);
}

TEST(Run, LoneOptionNamesTheFile)
{
	Database db;
	db.messages = {inverse("DARK") + text(" room")};
	const Bytes file = edt_file(lay_out(db, edt80), edt80);
	// With one word, -i is the path and the inverse text stays unmarked.
	EXPECT_EQ(run_on(file, "-i", {"-i"}),
	          (Result{banner("-i") + with_message("DARK room"), banner("-i") + "Done.\n", 0}));
	// With two, the first is the option and the second the path, so the same file is now listed
	// with brackets.
	EXPECT_EQ(run_on(file, "-i", {"-i", "-i"}),
	          (Result{banner("-i") + with_message("[DARK] room"), banner("-i") + "Done.\n", 0}));
}

// Standard output shows the text after the last slash, or with no slash at
// all, after the last backslash; standard error the path as given.
TEST(Run, BannerShowsTheLastComponent)
{
	struct Case {
		std::string path, shown;
		const Variant *v;
	};
	// A slash anywhere decides the matter: in "games/adv\EDT80.EXE" the part after the slash is
	// shown with its backslash. "C:\games\EDT40.EXE" has no slash, so the last backslash counts,
	// although on disk the whole text is a single file name.
	const Case cases[] = {
		{"EDT80.EXE", "EDT80.EXE", &edt80},
		{"games/EDT80.EXE", "EDT80.EXE", &edt80},
		{"./games//adv/EDT80.EXE", "EDT80.EXE", &edt80},
		{"games/adv\\EDT80.EXE", "adv\\EDT80.EXE", &edt80},
		{"dos\\games/EDT80.EXE", "EDT80.EXE", &edt80},
		{"C:\\games\\EDT40.EXE", "EDT40.EXE", &edt40},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		// The two banners differ on purpose: standard output gets the shortened name, standard
		// error the path as typed.
		EXPECT_EQ(run_on(edt_file(lay_out(Database{}, *c.v), *c.v), c.path, {c.path}),
		          (Result{banner(c.shown, *c.v) + empty_listing_body, banner(c.path, *c.v) + "Done.\n", 0}));
	}
}

// The vocabulary's address is the first thing read after the banner.
TEST(Run, ImageTooShortForTheVocabularyStopsAfterTheBanner)
{
	for (const Variant *v : {&edt80, &edt40}) {
		// Neither size holds the whole address. The banner still appears, which shows that even an
		// image of one byte loads and that the run stops later, at the first read.
		for (std::size_t size : {1, 24}) {
			SCOPED_TRACE(size);
			EXPECT_EQ(list_image(Bytes(size, 0), *v), stopped(banner(v->file_name, *v), *v));
		}
	}
}

TEST(Run, PortableObjectsInAThreeCharacterField)
{
	// 3 is padded with two spaces, while 200 and 255 fill the field. The count is one byte, so 255
	// is the largest and the field cannot overflow.
	const std::pair<std::uint8_t, std::string> cases[] = {{3, "  3\n\n"}, {200, "200\n\n"}, {255, "255\n\n"}};
	for (const auto &[portable, shown] : cases) {
		Database db;
		db.portable = portable;
		EXPECT_EQ(in_section(list(db), "# of portable objects"), completed(shown));
	}
}

// The 27 bytes that edt_file lays at the variant's signature offset.
Bytes signature(const Variant &v)
{
	// An empty image is enough, since only the bytes at the signature are wanted. Taking them from
	// edt_file gives the form in which the test files store them, that is, complemented.
	const Bytes file = edt_file({}, v);
	return Bytes(file.begin() + static_cast<std::ptrdiff_t>(v.signature_at),
	             file.begin() + static_cast<std::ptrdiff_t>(v.signature_at + 27));
}

Bytes with_bytes_at(Bytes file, std::size_t at, const Bytes &bytes)
{
	// Overwrites in place and does not lengthen the file, so at plus the number of bytes must not
	// pass its end. The file is taken by value, which leaves the caller's copy as it was.
	std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
	return file;
}

Bytes cut(Bytes file, std::size_t length)
{
	// The length must not exceed the file's own: resize would then add zero bytes instead of
	// cutting.
	file.resize(length);
	return file;
}

// The variant comes from the signature alone, whatever the file's name.
TEST(Identification, FirstSignatureFoundDecides)
{
	const Bytes file80 = edt_file(lay_out(Database{}, edt80), edt80);
	const Bytes file40 = edt_file(lay_out(Database{}, edt40), edt40);
	const Result listed80{banner("GAME.EXE", edt80) + empty_listing_body, banner("GAME.EXE", edt80) + "Done.\n", 0};
	const Result listed40{banner("GAME.EXE", edt40) + empty_listing_body, banner("GAME.EXE", edt40) + "Done.\n", 0};
	// This file carries both signatures and is listed as the 80-column one, so that probe must
	// come first and must end the search.
	EXPECT_EQ(run_on(with_bytes_at(file80, edt40.signature_at, signature(edt40)), "GAME.EXE", {"GAME.EXE"}),
	          listed80);
	// Here the first probe finds no match, and the second one decides.
	EXPECT_EQ(run_on(file40, "GAME.EXE", {"GAME.EXE"}), listed40);
}

TEST(Identification, AnythingButTheComplementedSignatureIsRejected)
{
	// Zeros match neither signature, but the file is long enough to be probed, so it is called
	// invalid and not unreadable.
	EXPECT_EQ(run_on(Bytes(edt80.header_at + 100, 0), "EDT.EXE", {"EDT.EXE"}), invalid_file);
	for (const Variant *v : {&edt80, &edt40}) {
		SCOPED_TRACE(v->file_name);
		const Bytes file = edt_file(lay_out(Database{}, *v), *v);
		Bytes plain = signature(*v);
		// Flipping all eight bits undoes the complement: a stored 0xBE becomes 0x41, the letter A.
		// The file then holds the signature as readable text, which must not be accepted.
		for (std::uint8_t &b : plain)
			b ^= 255;
		EXPECT_EQ(run_on(with_bytes_at(file, v->signature_at, plain), "EDT.EXE", {"EDT.EXE"}), invalid_file);

		// One bit off at each position, a different bit from one position
		// to the next, so that every bit of a character takes part.
		for (std::size_t k = 0; k < 27; k++) {
			SCOPED_TRACE(k);
			// Starts from the intact file each time, so exactly one bit is wrong in each run.
			Bytes off = file;
			// The mask is 1 for k = 0, 128 for k = 7 and 1 again for k = 8. Over 27 positions each
			// of the eight bits is flipped at least three times.
			off[v->signature_at + k] ^= static_cast<std::uint8_t>(1 << (k % 8));
			EXPECT_EQ(run_on(off, "EDT.EXE", {"EDT.EXE"}), invalid_file);
		}
	}
}

// A file too short for the first probe fails whatever it holds at the
// second; one that passes identification still needs an image.
TEST(Identification, FileEndingTooSoonCannotBeRead)
{
	const Bytes file40 = edt_file(lay_out(Database{}, edt40), edt40);
	const Bytes file80 = edt_file(lay_out(Database{}, edt80), edt80);
	// A signature has 27 bytes, so a cut at signature_at + 26 leaves the first probe one byte
	// short, and a cut at + 27 lets it be read in full. The last two files end exactly where the
	// image would start: an image of no bytes counts as unreadable, while the test above with an
	// image of one byte gets as far as the banner.
	const std::pair<const char *, Bytes> cases[] = {
		{"empty", {}},
		{"40-column signature, first probe short", cut(file40, edt80.signature_at + 26)},
		{"40-column, image start missing", cut(file40, edt80.signature_at + 27)},
		{"80-column, image start missing", cut(file80, edt80.signature_at + 27)},
		{"40-column, one byte before the image", cut(file40, edt40.header_at - 1)},
		{"80-column, one byte before the image", cut(file80, edt80.header_at - 1)},
		{"40-column, ends where the image starts", edt_file({}, edt40)},
		{"80-column, ends where the image starts", edt_file({}, edt80)},
	};
	for (const auto &[name, file] : cases) {
		SCOPED_TRACE(name);
		EXPECT_EQ(run_on(file, "EDT.EXE", {"EDT.EXE"}), cannot_read);
	}
}

}
