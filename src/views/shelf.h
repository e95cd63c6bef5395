// morvel --shelf PATH...: a catalogue of every EDT file in files, folders
// and archives, one line each, in path order.
#pragma once

#include <string>
#include <vector>

#include "examine.h"

enum class shelf_format { text, json_lines, html };

// One line of the catalogue: an EDT file found, or what could not be read.
struct shelf_line {
	std::string where; // the path, or ARCHIVE:MEMBER
	std::string why;   // empty for an EDT file that was examined
	examined e;
	int same_as = 0; // the line, from 1, of the first copy of the same database, or 0
};

struct shelf {
	std::vector<shelf_line> lines;
	int others = 0;      // files that hold no EDT file
	bool failed = false; // something could not be read, or some database is damaged
};

// Walks the paths with jobs threads; the catalogue is the same whatever
// order they finish in. On a terminal, a walk longer than a second shows
// its progress on standard error.
shelf walk_shelf(const std::vector<const char *> &paths, unsigned jobs);

int run_shelf(const std::vector<const char *> &paths, unsigned jobs, shelf_format format);
// The page of the catalogue, as a string.
std::string shelf_page(const shelf &s);
