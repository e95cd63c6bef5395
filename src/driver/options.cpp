// The command line: "-i" and the file as the listing always took them, and
// options beginning with "--", one row each, that choose another kind of run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "../game/place.h"
#include "../image/image.h"
#include "../lsp/lsp.h"
#include "../map/compass.h"
#include "../views/shelf.h"
#include "../views/views.h"
#include "../writer/message.h"
#include "../writer/output.h"
#include "driver.h"

namespace {
// The runs of the options, each from the words its row reads.
int run_json(const command &c)
{
	return export_json(c.path);
}

int run_map(const command &c)
{
	return export_map(c.path);
}

int run_check(const command &c)
{
	// paths is filled only for two or more FILEs; a single one arrives in path, with paths left
	// empty.
	return c.paths.size() > 1 ? check_files(c.paths) : check_database(c.path);
}

int run_html(const command &c)
{
	return export_html(c.path);
}

int run_source(const command &c)
{
	// Any nonzero result becomes status 1, unless --salvage turns it into 0.
	return export_source(c.path, c.salvage, c.names, c.names_from) != 0 && !c.salvage ? 1 : 0;
}

int run_shelf_of(const command &c)
{
	// Indexed by the number parse_shelf stores: 0 without an option, 1 for --json, 2 for --html.
	// The order here has to match it.
	constexpr shelf_format formats[] = {shelf_format::text, shelf_format::json_lines, shelf_format::html};
	return run_shelf(c.paths, c.jobs, formats[c.shelf_format]);
}

int run_build(const command &c)
{
	return builder::build_game(c.source, c.host, c.out, c.compact);
}

int run_lsp(const command &)
{
	return serve_lsp();
}

int run_help(const command &)
{
	print_help();
	out_finish();
	return 0;
}

int run_version(const command &)
{
	out_str("morvel " MORVEL_VERSION "\n");
	out_finish();
	return 0;
}

// One row serves the lookup of the word, the usage line, the help and, through mode, the choice of
// the run in run_of.
struct option_row {
	const char *name;
	const char *alias; // a short form, recognised as the only argument
	run_mode mode;
	mode_run run;     // what the run does
	const char *args; // what follows it, or null for nothing
	// The help begins after 17 columns, 2 of indent and 15 for the left side, so a text of several
	// lines carries 17 spaces at the start of each later line.
	const char *help;
};

// clang-format off
constexpr option_row options[] = {
	{"--json",    nullptr, mode_json,    run_json,     "FILE", "write the database of FILE as one JSON document"},
	{"--map",     nullptr, mode_map,     run_map,      "FILE", "write the map of FILE as a Graphviz graph"},
	{"--check",   nullptr, mode_check,   run_check,    "FILE...", "report every number in each FILE or SOURCE that names nothing"},
	{"--html",    nullptr, mode_html,    run_html,     "FILE", "write FILE as one HTML page, its tables cross-linked"},
	{"--source",  nullptr, mode_source,  run_source,   "[--salvage] [--names | --names-from OLD] FILE",
	 "write FILE in the game language; --salvage: status 0 if it\n"
	 "                 wrote one; --names: items named, references by name;\n"
	 "                 --names-from OLD: the names of an earlier source OLD"},
	{"--shelf",   nullptr, mode_shelf,   run_shelf_of, "[--json | --html] [-j N] PATH...",
	 "catalogue every EDT file in the files, folders and archives: one\n"
	 "                 line each, copies of one database marked; -j: N threads"},
	{"--build",   nullptr, mode_build,   run_build,    "SOURCE --host HOST -o OUT [--compact]",
	 "write OUT: HOST's file with the database of SOURCE; SOURCE - is\n"
	 "                 standard input, OUT - standard output, a link's file is\n"
	 "                 replaced, a pipe or device gets the bytes; --compact lays\n"
	 "                 the whole database out afresh"},
	{"--lsp",     nullptr, mode_lsp,     run_lsp,      nullptr, "serve game sources to editors: a language server on stdin and stdout"},
	{"--help",    "-h",    mode_help,    run_help,     nullptr, "show this help"},
	{"--version", nullptr, mode_version, run_version,  nullptr, "show the program's name and version"},
};
// clang-format on

const option_row *find_option(const char *word, bool alone)
{
	// The alias counts only when alone is set: "morvel -h" shows the help, while "morvel -h x"
	// lists a file called "-h".
	for (const option_row &o : options)
		if (std::strcmp(word, o.name) == 0 || (alone && o.alias != nullptr && std::strcmp(word, o.alias) == 0))
			return &o;
	// Null is no error yet: parse_command refuses an unknown word with "--" in front, but takes a
	// lone "-x" as a file name.
	return nullptr;
}

std::string usage_line()
{
	std::string line = "usage: morvel [-i] FILE";
	for (const option_row &o : options)
		line += std::string(" | ") + o.name + (o.args != nullptr ? std::string(" ") + o.args : "");
	return line;
}

// Does not return, so the parsers go on after a failed test without a branch for it.
[[noreturn]] void usage_error(const std::string &what)
{
	warn(what + "\n" + usage_line());
	end_run(1);
}

}

void print_help()
{
	out_str((usage_line() + "\n\n").c_str());
	out_str("Lists the game database inside an AdventureWriter EDT80.EXE or EDT40.EXE.\n\n");
	out_str("  -i FILE        list FILE, inverse-video text marked with [ and ]\n");
	for (const option_row &o : options) {
		// Padding needs at least one space left over: "--json FILE" has 11 characters and gets 4
		// spaces, while "--check FILE..." has exactly 15 and would run into its help, so it takes
		// a line of its own.
		std::string left = o.alias != nullptr ? std::string(o.alias) + ", " + o.name : o.name;
		if (o.args != nullptr)
			left += std::string(" ") + o.args;
		// A long left side gets a line of its own.
		left = left.size() < 15 ? left + std::string(15 - left.size(), ' ')
		                        : left + "\n" + std::string(17, ' ');
		out_str(("  " + left + o.help + "\n").c_str());
	}
	out_str("  --compass WORD=DIR,...\n"
	        "                 with --map or --html: the game's own direction words, which\n"
	        "                 replace the built-in ones; DIR is N NE E SE S SW W NW UP or DOWN\n");
	out_str("  --member PATH  with a run that reads a FILE or HOST that is an archive: the\n"
	        "                 member to read, where the archive holds several EDT files\n");
	out_str("  -- FILE        list FILE, whatever its name\n");
}

namespace {
// The words of a build, each needed once, in any order.
struct build_word {
	const char *name;
	// The field of command that the word fills, as a pointer to member, so that one loop can
	// store, test for repeats and find what is missing for all the words.
	const char *command::*value;
};

// clang-format off
constexpr build_word build_words[] = {
	{"--build", &command::source},
	{"--host",  &command::host},
	{"-o",      &command::out},
};
// clang-format on

const build_word *find_build_word(const char *word)
{
	for (const build_word &b : build_words)
		if (std::strcmp(word, b.name) == 0)
			return &b;
	return nullptr;
}

command parse_build(int argc, char **argv)
{
	// Null in source, host and out means "not given yet"; both the test for a repeated word and
	// the final test for a missing one rely on it.
	command c{mode_build, nullptr, nullptr, nullptr, nullptr};
	for (int i = 1; i < argc; i += 2) {
		if (std::strcmp(argv[i], "--compact") == 0) {
			c.compact = true;
			i--; // a word alone, not a pair
			continue;
		}
		// Only the word at the head of a pair is looked up. Its partner is taken as it stands, so
		// a value may begin with "-", as the "-" for standard input does.
		const build_word *b = find_build_word(argv[i]);
		if (b == nullptr)
			usage_error(std::string(argv[i][0] == '-' ? "Unknown option " : "Unexpected argument ") +
			            argv[i]);
		if (i + 1 == argc)
			usage_error(std::string("Option ") + b->name + " takes one argument");
		if (c.*b->value != nullptr)
			usage_error(std::string("Option ") + b->name + " is given twice");
		c.*b->value = argv[i + 1];
	}
	// Reports the first word missing in the table's order: with only --build given, that is
	// --host.
	for (const build_word &b : build_words)
		if (c.*b.value == nullptr)
			usage_error(std::string("A build needs --build SOURCE, --host HOST and -o OUT; ") + b.name +
			            " is missing");
	return c;
}

// "--shelf" with its options and paths, in any order; "--" ends the options.
command parse_shelf(int argc, char **argv)
{
	command c{mode_shelf, nullptr, nullptr, nullptr, nullptr};
	// hardware_concurrency may return 0 when the number is not known, and the run needs at least
	// one thread. A -j among the words replaces this value.
	c.jobs = std::max(1u, std::thread::hardware_concurrency());
	bool options = true;
	for (int i = 1; i < argc; i++) {
		std::string word = argv[i];
		// A lone "-" and an empty word count as paths, and after "--" every word does, even
		// "--json".
		if (!options || word.empty() || word[0] != '-' || word == "-") {
			c.paths.push_back(argv[i]);
		} else if (word == "--") {
			options = false;
		} else if (word == "--json" || word == "--html") {
			// Any format already chosen is refused, so giving --json twice fails as well as mixing
			// it with --html.
			if (c.shelf_format != 0)
				usage_error("Option --shelf takes one of --json and --html");
			c.shelf_format = word == "--json" ? 1 : 2;
		} else if (word == "-j") {
			char *end = nullptr;
			// With no word after -j, end stays null and the test below fails. "4x" leaves end at
			// the "x", an empty word gives 0, and a number too big for long comes back as its
			// limit, beyond 1024.
			long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
			if (end == nullptr || *end != '\0' || n < 1 || n > 1024)
				usage_error("Option -j takes a number of threads from 1 to 1024");
			c.jobs = static_cast<unsigned>(n);
			i++;
		} else if (word != "--shelf") {
			// "--shelf" itself matches no branch and is passed over, wherever it stands.
			usage_error("Unknown option " + word);
		}
	}
	// parse_command has already taken --member out of the words, so only member_wanted still shows
	// that it was given.
	if (member_wanted != nullptr)
		usage_error("Option --member goes with a run that reads a FILE");
	if (c.paths.empty())
		usage_error("Option --shelf takes one PATH or more");
	return c;
}

// "--source FILE" with its words, in any order: --salvage, a damaged
// file's source as a success, for tools that stop at a failure (git's
// textconv); --names or --names-from OLD, the items named.
bool source_words(int argc, char **argv)
{
	bool source = false, more = false;
	for (int i = 1; i < argc; i++) {
		source = source || std::strcmp(argv[i], "--source") == 0;
		for (const char *word : {"--salvage", "--names", "--names-from"})
			more = more || std::strcmp(argv[i], word) == 0;
	}
	// A plain "--source FILE" is left to the option table. The first word must begin with "--", so
	// that in "morvel FILE --source --names" the words after the file stay ignored. argv[1] is
	// read only once the loop has found a word, so an argc of 1 does no harm.
	return source && more && std::strncmp(argv[1], "--", 2) == 0;
}

command parse_source_words(int argc, char **argv)
{
	command c{mode_source, nullptr, nullptr, nullptr, nullptr};
	bool source = false;
	for (int i = 1; i < argc; i++) {
		auto is = [&](const char *option) { return std::strcmp(argv[i], option) == 0; };
		// Picks the flag the word sets, so that one test catches a repeat of any of the three;
		// source exists only for that test.
		bool *flag = is("--source")    ? &source
		             : is("--salvage") ? &c.salvage
		             : is("--names")   ? &c.names
		                               : nullptr;
		if (flag != nullptr) {
			if (*flag)
				usage_error(std::string("Option ") + argv[i] + " is given twice");
			*flag = true;
		} else if (is("--names-from")) {
			if (i + 1 == argc)
				usage_error("Option --names-from takes one argument");
			if (c.names_from != nullptr)
				usage_error("Option --names-from is given twice");
			// Steps over the value too, which would otherwise be read as FILE in the next round.
			c.names_from = argv[++i];
		} else if (c.path == nullptr) {
			c.path = argv[i];
		} else {
			usage_error(std::string("Unexpected argument ") + argv[i]);
		}
	}
	if (c.path == nullptr)
		usage_error("Option --source takes exactly one FILE");
	if (c.names && c.names_from != nullptr)
		usage_error("Options --names and --names-from go one at a time");
	return c;
}

// "--compass WORDS" goes with --map and --html, before or after FILE, and
// "--member PATH" with any run that reads a FILE or HOST: each is taken
// out of the words, which are then read as without it.
const char *take_option(int &argc, char **argv, const char *name)
{
	// Closes the gap in argv in place; kept never runs ahead of i, so no word is overwritten
	// before it is read. "morvel --map --compass N=N FILE" goes from argc 5 to 3 and reads "morvel
	// --map FILE".
	const char *words = nullptr;
	int kept = 1;
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], name) != 0) {
			argv[kept++] = argv[i];
			continue;
		}
		if (i + 1 == argc)
			usage_error(std::string("Option ") + name + " takes one argument");
		if (words != nullptr)
			usage_error(std::string("Option ") + name + " is given twice");
		words = argv[++i];
	}
	// The old pointers stay behind the new end, so argv[argc] need not be null any more: readers
	// have to go by argc.
	argc = kept;
	return words;
}

void set_compass_words(const char *words, run_mode mode)
{
	std::string problem;
	if (words != nullptr && mode != mode_map && mode != mode_html)
		usage_error("Option --compass goes with --map or --html");
	// Covers the runs that come through the option table; parse_shelf makes its own test for
	// --member.
	if (member_wanted != nullptr && (mode == mode_lsp || mode == mode_help || mode == mode_version))
		usage_error("Option --member goes with a run that reads a FILE");
	if (!set_compass(words, problem))
		usage_error("Option --compass: " + problem);
}

}

// The listing is the run that no option names.
mode_run run_of(run_mode mode)
{
	for (const option_row &o : options)
		if (o.mode == mode)
			return o.run;
	// A mode without a row ends up here, so a new mode needs a row in options or it runs as the
	// listing.
	return run_list;
}

// Without "--" in front, the words are read as they always were: "-i" is
// the option only as the first of two or more, and words after the file
// are ignored.
command parse_command(int argc, char **argv)
{
	command c{mode_list, nullptr, nullptr, nullptr, nullptr};
	if (argc < 2)
		fatal("No input file");
	const char *first = argv[1];
	// Comes before any option is taken out, so that "morvel -- --member" lists a file of that
	// name.
	if (std::strcmp(first, "--") == 0) {
		if (argc < 3)
			fatal("No input file");
		c.path = argv[2];
		return c;
	}
	member_wanted = take_option(argc, argv, "--member");
	// Taking out --member and its value can leave no words at all, so the count is tested again
	// and first is read anew.
	if (argc < 2)
		fatal("No input file");
	first = argv[1];
	// "-o" opens a build only with more words after it; alone it is a file name.
	if (find_build_word(first) != nullptr && (first[1] == '-' || argc > 2))
		return parse_build(argc, argv);
	// Looks through the leading words with a dash, so that "--json --shelf DIR" is a shelf and not
	// the JSON run, which the table would choose by the first word.
	for (int i = 1; i < argc && argv[i][0] == '-' && std::strcmp(argv[i], "--") != 0; i++)
		if (std::strcmp(argv[i], "--shelf") == 0)
			return parse_shelf(argc, argv);
	const char *compass = nullptr;
	if (std::strncmp(first, "--", 2) == 0) {
		compass = take_option(argc, argv, "--compass");
		// "--compass WORDS" with nothing else leaves argc at 1. The empty word then passes every
		// test below until set_compass_words refuses --compass for a listing.
		first = argc > 1 ? argv[1] : "";
	}
	if (source_words(argc, argv)) {
		set_compass_words(compass, mode_source);
		return parse_source_words(argc, argv);
	}
	if (std::strncmp(first, "--", 2) == 0 || (argc == 2 && first[0] == '-')) {
		const option_row *o = find_option(first, argc == 2);
		if (o != nullptr) {
			set_compass_words(compass, o->mode);
			int files = o->args != nullptr ? 1 : 0;
			// Two FILEs or more go into paths; one alone takes the common way below, with its
			// count of words tested.
			if (o->mode == mode_check && argc > 3) {
				c.mode = mode_check;
				c.paths.assign(argv + 2, argv + argc);
				c.path = argv[2];
				return c;
			}
			// argc - 2 is the number of words after the option: exactly one for a row with args,
			// none for the others.
			if (argc - 2 != files)
				usage_error(std::string("Option ") + o->name +
				            (files > 0 ? " takes exactly one FILE" : " takes no argument"));
			c.mode = o->mode;
			c.path = files > 0 ? argv[2] : nullptr;
			return c;
		}
		if (first[1] == '-')
			usage_error(std::string("Unknown option ") + first);
	}
	set_compass_words(compass, mode_list);
	c.path = first;
	// A lone "-i" fails this test and is listed as a file of that name.
	if (argc > 2 && std::strcmp(first, "-i") == 0) {
		inverse_video = 1;
		c.path = argv[2];
	}
	return c;
}
