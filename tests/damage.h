// A small game with two of every item, and one damaged copy of it for each
// table, that the views' tests share: each view must salvage the same.
#pragma once

#include <cstdint>
#include <vector>

#include "../src/game/builder.h"

using namespace builder;

// Every reference in it names something, and every location is reached.
Database whole_game();

// The image offset of what a header pointer leads to.
std::size_t table_at(const Bytes &image, std::size_t header_pos);

struct Damage {
	const char *table;
	Bytes image;
	std::int64_t offset; // of the read that failed
	std::size_t kept;    // items of the table read before it
};

// One for each table of items, in the JSON document's order.
std::vector<Damage> damages();
