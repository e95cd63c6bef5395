// The lines and labels of a map laid out on the grid: each edge drawn
// straight where that crosses no other box, else bent along the lanes
// between the rows and columns, and each label put where it overlaps no
// box and no label put before it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "layout.h"

// A node's box: its centre and size in points.
struct node_box {
	int x, y, width, height;
};

struct edge_path {
	int from, to;
	int label_width, label_height; // in points
	// A stub's node, hung under the tail's box, as wide as this; 0 for a
	// line to the head. Its centre is filled in by route_edges.
	int stub_width;
	cell stub_at;
	int hang; // how the stubs of its tail hang

	// A two-way line's label at its head, the one above at its tail; 0 wide
	// for a line one way. Filled in: where it stands.
	int head_width, head_height;
	std::string head_lp;
	// Filled in by route_edges, as dot reads them: the line's points after
	// the arrow's tip, and the label's centre.
	std::string pos, lp;
	bool facing; // straight through the sides that face each other
	bool into;   // an arrival: the stub's line runs from its node into the box
};

// A stub is a short line from a box to a small node that names where the
// exit leads, for an exit whose line would run far, or the other way, an
// arrival, from a node that names where it comes from: the stubs of a box
// hang under it in a column, each line down from near the box's left side
// and across under the box to its node, the later ones further down and
// further left, so that none crosses another, each label above its line.
// Should a line leave the box where they would hang, they hang in the
// first of the other ways that is clear: from near its right side, out
// past the side instead of across, or above the box.
constexpr int stub_height = 14, stub_step = 18;
constexpr int hang_above = 1, hang_right = 2, hang_out = 4;

// The way of hanging clear of lines that leave the box by the sides
// named, Graphviz's compass points; under and across when none is.
int choose_hang(const std::vector<const char *> &sides);

// The room a box and its stubs take: widest_label and widest_stub of all
// its stubs' labels and nodes.
box_size with_stubs(box_size box, int stubs, int widest_label, int widest_stub, int hang);

// Routes the edges between drawn nodes, in their order, the stubs first;
// the earlier ones have the first pick of places for their labels.
void route_edges(const std::array<bool, node_limit> &drawn, const std::array<cell, node_limit> &cells,
                 const std::array<node_box, node_limit> &boxes, const grid_frame &frame, std::vector<edge_path> &edges);
