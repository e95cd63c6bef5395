// Where the exits and the GOTOs lead: the one judgement of which
// locations no move reaches, that the checker reports and the page marks.
#pragma once

#include <array>

#include "refs.h"

struct reach {
	std::array<bool, 256> reached{}; // by some exit or GOTO
	bool known = false;              // every table that leads somewhere was read as far as needed
};

// The exits of the open database's locations, then its entries' GOTOs,
// these only while some location is still unreached, as few games need
// them for it.
reach find_reach(const game_counts &counts);

// Whether location n counts as reached: location 0, where the game
// starts, needs no move, and every location does when the tables that
// lead somewhere could not be read.
bool is_reached(const reach &r, int n);
