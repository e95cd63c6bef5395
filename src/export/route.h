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
	int label_width, label_height;   // in points
	// Filled in by route_edges, as dot reads them: the line's points after
	// the arrow's tip, and the label's centre.
	std::string pos, lp;
	bool facing;                // straight through the sides that face each other
};

// Routes the edges between drawn nodes, in their order; the earlier ones
// have the first pick of places for their labels.
void route_edges(const std::array<bool, node_limit> &drawn, const std::array<cell, node_limit> &cells,
                 const std::array<node_box, node_limit> &boxes, const grid_frame &frame,
                 std::vector<edge_path> &edges);
