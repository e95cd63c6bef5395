// One input of a run over many files, read in memory without the loaded
// image and without ending the run, so that any thread can read one: an
// EDT file, an archive of them, or some other file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct found_editor {
	std::string where;               // the path, or ARCHIVE:MEMBER
	std::vector<std::uint8_t> bytes; // the EDT file
};

struct input_read {
	std::vector<found_editor> editors; // in the archive's order
	bool archive = false;
	std::string why;  // why it could not be read; empty if it could
	std::string text; // all of a file that is neither, if asked for
};

// wanted: the one member of an archive to read, or null for its EDT files.
input_read read_input(const std::string &path, const char *wanted, bool keep_text);
