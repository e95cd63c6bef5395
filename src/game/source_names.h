// The names that --source gives a database's items with --names or
// --names-from: made from each item's text, or taken from an earlier
// source of the game by item number.
#pragma once

#include <string>
#include <vector>

// "@name" by item, or empty for an item written by its number: messages,
// locations, objects and system messages, then the flags, which only an
// earlier source names.
struct source_names {
	std::vector<std::string> messages, locations, objects, systems;
	std::vector<std::string> flags = std::vector<std::string>(256);
};

// The names of the open database's items. With old (a source's path),
// its names by item number, and made names for the items it lacks; a
// source that cannot be read or parsed ends the run with its problems.
void name_items(const char *old, source_names &names);
