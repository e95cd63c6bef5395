// Where the map puts its boxes: on a grid by the compass words of the
// exits, north up and east to the right, each part of the game on its own
// and the parts side by side.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// A word that names a direction, as the listing shows it for an exit. A
// compass point has the cell one step away (x grows to the east, y to the
// north) and the side of a box that faces it; up and down have neither,
// and only lean the search for a free cell above or below.
struct direction {
	const char *word;
	const char *name;
	const char *side; // the compass point port of Graphviz
	int dx, dy;
	int rise; // 1 up, -1 down
};

// clang-format off
inline constexpr direction directions[] = {
	{"N",    "north",      "n",     0,  1,  0},
	{"NORT", "north",      "n",     0,  1,  0},
	{"NE",   "north-east", "ne",    1,  1,  0},
	{"E",    "east",       "e",     1,  0,  0},
	{"EAST", "east",       "e",     1,  0,  0},
	{"SE",   "south-east", "se",    1, -1,  0},
	{"S",    "south",      "s",     0, -1,  0},
	{"SOUT", "south",      "s",     0, -1,  0},
	{"SW",   "south-west", "sw",   -1, -1,  0},
	{"W",    "west",       "w",    -1,  0,  0},
	{"WEST", "west",       "w",    -1,  0,  0},
	{"NW",   "north-west", "nw",   -1,  1,  0},
	{"UP",   "up",         nullptr, 0,  0,  1},
	{"U",    "up",         nullptr, 0,  0,  1},
	{"DOWN", "down",       nullptr, 0,  0, -1},
	{"D",    "down",       nullptr, 0,  0, -1},
};
// clang-format on

// The row of a word, compared after trailing blanks are trimmed, by the
// words that --compass gave or else by this table; null for a word that
// names no direction.
const direction *find_direction(const std::string &word);

// Node numbers: the bytes are the locations and the stand-ins for missing
// ones; the captions of the levels come after them, one for each at most.
constexpr std::size_t byte_nodes = 256, node_limit = 2 * byte_nodes;

struct cell {
	int x, y;
};

struct passage {
	int from, to;
	const direction *way; // null for a word that names none
	bool move;            // made by an action, not an exit
};

// A level is the nodes that compass exits and moves join: each is laid out
// as a block of its own, and every other exit leads from one level to
// another. The levels that such an exit reaches from the first level of
// their group have a caption, a node of its own in the row above the
// block, that names the passage: onward when it leads into the level, else
// it leads out of it.
struct level_caption {
	int node; // from byte_nodes up
	std::size_t passage;
	bool onward;
};

// Gives every drawn node a cell of its own, and each the first node of its
// level; a game whose exits name no compass point is laid out all the
// same, so that dot routes nothing. The levels stand in the order a walk
// from location 0 reaches them, so its level comes first, at the top left.
std::vector<level_caption> place_on_grid(const std::array<bool, node_limit> &drawn,
                                         const std::vector<passage> &passages, std::array<cell, node_limit> &cells,
                                         std::array<int, node_limit> &levels);

// The width in points of a line of text in a map's font at a size in
// points: Helvetica's widths, a fifth wider for the fonts that stand in
// for it, and a full em for any character outside ASCII.
int text_width(const std::string &line, int points);

// The size of a box in points, reckoned from its label: the lines of the
// name and those of the objects under it.
struct box_size {
	int width, height;
};
box_size estimate_box(const std::vector<std::string> &name_lines, const std::vector<std::string> &object_lines);

// The grid in points: where each column and row of cells starts, from the
// westmost and southmost, one more for the end of the last; between a
// cell and the next lies a lane as wide as its gap.
struct grid_frame {
	int left, bottom; // the cell of the first column and row
	std::vector<int> xs, ys;
};
constexpr int column_gap = 60, row_gap = 48;

// Each drawn node's centre in points, x to the east and y to the north:
// every column as wide as its widest box and every row as high as its
// highest, with room between them for the labels of the exits.
void cell_centres(const std::array<bool, node_limit> &drawn, const std::array<cell, node_limit> &cells,
                  const std::array<box_size, node_limit> &boxes, std::array<cell, node_limit> &centres,
                  grid_frame &frame);

// The side of a box at from that faces a neighbouring cell to; null when
// the cells are not neighbours.
const char *facing_side(cell from, cell to);
