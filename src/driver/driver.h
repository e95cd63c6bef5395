#pragma once

#include <vector>

// What a run does; the command line's first words choose it.
enum run_mode {
	mode_list,
	mode_json,
	mode_map,
	mode_check,
	mode_html,
	mode_source,
	mode_shelf,
	mode_build,
	mode_lsp,
	mode_help,
	mode_version
};

struct command {
	run_mode mode;
	const char *path;                     // the input file, for the modes that read one
	const char *source, *host, *out;      // a build's three files
	bool compact = false;                 // the build lays the whole database out afresh
	bool salvage = false;                 // --source ends with status 0 whenever it wrote a source
	bool names = false;                   // --source names every item
	const char *names_from = nullptr;     // --source takes the names of this earlier source
	std::vector<const char *> paths = {}; // --check's FILEs when there are several, --shelf's PATHs
	unsigned jobs = 0;                    // --shelf's threads
	int shelf_format = 0;                 // --shelf: 0 text, 1 JSON Lines, 2 the page
};

command parse_command(int argc, char **argv);

// Each mode's run, with its exit status: the option table names the runs
// of the options, and the listing, which no option names, is main's.
using mode_run = int (*)(const command &c);
int run_list(const command &c);
mode_run run_of(run_mode mode);
void print_help();
