// A game laid out like a real one's map, of any number of locations up to
// 255: rows of rooms joined north, south, east and west, with holes where
// no room stands, some diagonals, a room up or down from every ninth,
// one-way exits to far rooms, moves that actions make (to a room two
// along, across the one between, and to rooms only a move reaches), long
// titles in inverse video, objects, and entries that only talk. Every
// third room above or below is reached one way and left one way.
// The map's tests draw it at 53 locations; the benchmark times dot on 255.
#pragma once

#include <cstdint>
#include <string>

#include "../src/game/builder.h"

namespace map_game {

using namespace builder;

enum : std::uint8_t {
	nort = 1,
	sout,
	east,
	west,
	ne,
	nw,
	se,
	sw,
	up,
	down,
	pull = 20,
	touc,
	open,
	look,
	rope = 30,
	rail,
	door,
	lamp,
};

inline const char *const places[] = {
	"Jetty",
	"Cliff path",
	"Secret Crypt beneath the Old Chapel",
	"Harbour master's office",
	"Fish market",
	"Lighthouse",
	"Narrow stair",
	"Long gallery hung with faded portraits",
	"Kitchen",
	"Scullery",
};

inline Database game(int count, int row = 8)
{
	Database db;
	db.vocabulary = {{"NORT", nort}, {"N   ", nort}, {"SOUT", sout}, {"EAST", east}, {"WEST", west},
	                 {"NE  ", ne},   {"NW  ", nw},   {"SE  ", se},   {"SW  ", sw},   {"UP  ", up},
	                 {"DOWN", down}, {"PULL", pull}, {"TOUC", touc}, {"OPEN", open}, {"LOOK", look},
	                 {"ROPE", rope}, {"RAIL", rail}, {"DOOR", door}, {"LAMP", lamp}, {"*END", 255}};
	db.messages = {text("Nothing happens."), text("You hear the sea.")};
	// Every ninth room has a room above or below it, out of the rows; every
	// thirteenth is reached only by a move.
	std::vector<int> in_rows, aside, alone;
	for (int n = 0; n < count; n++)
		(n % 9 == 8 ? aside : n % 13 == 12 ? alone : in_rows).push_back(n);
	db.locations.resize(static_cast<std::size_t>(count));
	for (int n = 0; n < count; n++) {
		std::string name = std::string(places[n % 10]) + " " + std::to_string(n);
		Bytes description = n % 3 == 0 ? inverse(name) + text(". The wind blows in from the grey sea.")
		                               : text("You are in the " + name + ", where the floor creaks.");
		db.locations[static_cast<std::size_t>(n)].description = description;
	}
	auto join = [&](int a, std::uint8_t there, int b, std::uint8_t back) {
		db.locations[static_cast<std::size_t>(a)].exits.push_back({there, static_cast<std::uint8_t>(b)});
		db.locations[static_cast<std::size_t>(b)].exits.push_back({back, static_cast<std::uint8_t>(a)});
	};
	// Every seventeenth place of the rows is a hole: no room stands there,
	// and its neighbours are not joined across it.
	std::vector<int> grid;
	for (std::size_t k = 0; k < in_rows.size();)
		grid.push_back(grid.size() % 17 == 16 ? -1 : in_rows[k++]);
	int rows_size = static_cast<int>(grid.size());
	auto at = [&](int k) { return grid[static_cast<std::size_t>(k)]; };
	for (int k = 0; k < rows_size; k++) {
		int a = at(k);
		if (a < 0)
			continue;
		if (k % row != row - 1 && k + 1 < rows_size && at(k + 1) >= 0)
			join(a, east, at(k + 1), west);
		if (k + row < rows_size && at(k + row) >= 0)
			join(a, nort, at(k + row), sout);
		if (k % 7 == 3 && k % row != row - 1 && k + row + 1 < rows_size && at(k + row + 1) >= 0)
			join(a, ne, at(k + row + 1), sw);
		// A one-way exit south to a room far away, as a trapdoor or a slide.
		if (k % 10 == 5) {
			int far = at((k * 37 + 11) % rows_size);
			if (far >= 0 && far != a)
				db.locations[static_cast<std::size_t>(a)].exits.push_back(
					{sout, static_cast<std::uint8_t>(far)});
		}
	}
	for (std::size_t k = 0; k < aside.size(); k++) {
		int from = in_rows[(k * 5) % in_rows.size()];
		if (k % 3 != 2) {
			join(from, k % 2 == 0 ? up : down, aside[k], k % 2 == 0 ? down : up);
			continue;
		}
		// A slide down into a cave, and a ladder up from it into another
		// room: each one way.
		int to = in_rows[(k * 5 + 3) % in_rows.size()];
		db.locations[static_cast<std::size_t>(from)].exits.push_back(
			{down, static_cast<std::uint8_t>(aside[k])});
		db.locations[static_cast<std::size_t>(aside[k])].exits.push_back({up, static_cast<std::uint8_t>(to)});
	}
	// Moves: PULL ROPE two rooms along a row, and into each room alone.
	for (std::size_t k = 0; k + 2 < in_rows.size(); k += 11)
		db.actions.push_back({pull,
		                      rope,
		                      {0, static_cast<std::uint8_t>(in_rows[k])},
		                      {17, static_cast<std::uint8_t>(in_rows[k + 2])}});
	for (std::size_t k = 0; k < alone.size(); k++) {
		int from = in_rows[(k * 7 + 3) % in_rows.size()];
		db.actions.push_back(
			{touc, rail, {0, static_cast<std::uint8_t>(from)}, {17, static_cast<std::uint8_t>(alone[k])}});
		db.actions.push_back(
			{open, door, {0, static_cast<std::uint8_t>(alone[k])}, {17, static_cast<std::uint8_t>(from)}});
	}
	for (int k = 0; k < 30 && k < count; k++)
		db.objects.push_back({text(k % 4 == 0 ? "A coil of rope, stiff with salt" : "A lamp"),
		                      static_cast<std::uint8_t>((k * 11) % count)});
	// Entries that only talk, up to twice as many entries as rooms.
	for (int k = 0; db.actions.size() < static_cast<std::size_t>(2 * count); k++)
		db.actions.push_back({look, lamp, {0, static_cast<std::uint8_t>(k % count)}, {18, 1}});
	return db;
}

}
