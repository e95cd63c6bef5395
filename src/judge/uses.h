// Who uses each message, location and object: the entries, exit rows and
// object starts that name it, gathered in one pass over their tables.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "../format/decode.h"
#include "reach.h"
#include "refs.h"

// What a use can name, with the prefix of its items' ids on a page.
enum target { to_location, to_object, to_message };
constexpr char target_prefix[] = {'l', 'o', 'm'};
constexpr param_kind target_kinds[] = {param_kind::location, param_kind::object, param_kind::message};

// What uses it, by the prefix of the users' ids and what a list calls them.
enum user { by_exits, by_start, by_action, by_status };

struct user_row {
	char prefix;
	const char *name;
};

constexpr user_row user_rows[] = {
	{'x', "exits of "},
	{'p', "start of object "},
	{'a', "action "},
	{'t', "status "},
};

constexpr std::size_t uses_kept = 100;

// An entry's use has its verb and noun, by which a page names it.
struct use {
	user by;
	int index;
	int verb, noun; // -1 for exits and starts
};

// The first uses of one item, each user once, and how many there are.
struct uses {
	std::vector<use> first;
	use last;
	std::int64_t total;
};

// The uses of every item, by target and item, and where the exits and
// GOTOs lead: what one run gathers.
struct all_uses {
	std::array<uses, 256> used[3];
	reach moves;
};

// Reads the movement table, the object starts and both entry tables of
// the open database as far as they go, without a word about faults, into
// found, and returns how many exits it found.
std::int64_t gather_uses(const game_counts &counts, all_uses &found);

const uses &uses_of(const all_uses &found, target t, int n);

// Whether some exit or GOTO leads to location n, as the checker judges it:
// location 0, where the game starts, needs none, and every location counts
// as reached when a table that leads somewhere could not be read.
bool is_reached(const all_uses &found, int n);
