// What the page shows with its map: a scaled view of the whole of it, and
// the mark in the map's frame that the frame opens on.
#pragma once

#include <string>
#include <vector>

#include "views.h"

// An <svg> of the boxes alone, scaled to the page's width, each of the
// locations below linked leading to its location's item, location 0 marked.
std::string overview_svg(const std::vector<map_box> &boxes, int linked);

// An empty element at the middle of location 0's box in svg, dot's drawing
// of the map, that the frame scrolls to as it opens; empty without
// location 0 or where svg is not as dot writes it.
std::string start_mark(const std::string &svg);

// For a browser that has no scroll-initial-target, the classes of the
// frame that open it at the corner nearest location 0: " right" when 0
// stands in the drawing's right half, " bottom" in its lower half.
std::string opening_corner(const std::string &svg);
