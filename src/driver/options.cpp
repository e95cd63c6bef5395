// The command line: "-i" and the file as the listing always took them, and
// options beginning with "--", one row each, that choose another kind of run.
#include <cstdio>
#include <cstring>
#include <string>

#include "../image/image.h"
#include "../writer/output.h"
#include "driver.h"

struct option_row {
	const char *name;
	const char *alias;    // a short form, recognised as the only argument
	run_mode mode;
	int files;            // FILE arguments that follow it
	const char *help;
};

constexpr option_row options[] = {
	{"--json",    nullptr, mode_json,    1, "write the database of FILE as one JSON document"},
	{"--map",     nullptr, mode_map,     1, "write the map of FILE as a Graphviz graph"},
	{"--check",   nullptr, mode_check,   1, "report every number in FILE that names nothing"},
	{"--html",    nullptr, mode_html,    1, "write FILE as one HTML page, its tables cross-linked"},
	{"--help",    "-h",    mode_help,    0, "show this help"},
	{"--version", nullptr, mode_version, 0, "show the program's name and version"},
};

static const option_row *find_option(const char *word, bool alone)
{
	for (const option_row &o : options)
		if (std::strcmp(word, o.name) == 0 || (alone && o.alias != nullptr && std::strcmp(word, o.alias) == 0))
			return &o;
	return nullptr;
}

static std::string usage_line()
{
	std::string line = "usage: morvel [-i] FILE";
	for (const option_row &o : options)
		line += std::string(" | ") + o.name + (o.files > 0 ? " FILE" : "");
	return line;
}

[[noreturn]] static void usage_error(const std::string &what)
{
	std::fprintf(stderr, "%s\n%s\n", what.c_str(), usage_line().c_str());
	end_run(1);
}

void print_help()
{
	out_str((usage_line() + "\n\n").c_str());
	out_str("Lists the game database inside an AdventureWriter EDT80.EXE or EDT40.EXE.\n\n");
	out_str("  -i FILE        list FILE, inverse-video text marked with [ and ]\n");
	for (const option_row &o : options) {
		std::string left = o.alias != nullptr ? std::string(o.alias) + ", " + o.name : o.name;
		if (o.files > 0)
			left += " FILE";
		left.resize(left.size() < 15 ? 15 : left.size() + 1, ' ');
		out_str(("  " + left + o.help + "\n").c_str());
	}
	out_str("  -- FILE        list FILE, whatever its name\n");
}

// Without "--" in front, the words are read as they always were: "-i" is
// the option only as the first of two or more, and words after the file
// are ignored.
command parse_command(int argc, char **argv)
{
	command c{mode_list, nullptr};
	if (argc < 2)
		fatal("No input file");
	const char *first = argv[1];
	if (std::strcmp(first, "--") == 0) {
		if (argc < 3)
			fatal("No input file");
		c.path = argv[2];
		return c;
	}
	if (std::strncmp(first, "--", 2) == 0 || (argc == 2 && first[0] == '-')) {
		const option_row *o = find_option(first, argc == 2);
		if (o != nullptr) {
			if (argc - 2 != o->files)
				usage_error(std::string("Option ") + o->name +
				            (o->files > 0 ? " takes exactly one FILE" : " takes no argument"));
			c.mode = o->mode;
			c.path = o->files > 0 ? argv[2] : nullptr;
			return c;
		}
		if (first[1] == '-')
			usage_error(std::string("Unknown option ") + first);
	}
	c.path = first;
	if (argc > 2 && std::strcmp(first, "-i") == 0) {
		inverse_video = 1;
		c.path = argv[2];
	}
	return c;
}
