// The map's grid: each level of the game walked from its lowest node, the
// destinations of compass exits put one step away, those of moves and of
// other words inside the level in the nearest free cell, and the levels
// then set side by side in shelves.
#include "layout.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>

#include "compass.h"

const direction *find_direction(const std::string &word)
{
	std::string_view w = word;
	while (!w.empty() && w.front() == ' ')
		w.remove_prefix(1);
	while (!w.empty() && w.back() == ' ')
		w.remove_suffix(1);
	if (compass_given) {
		for (const compass_word &g : given_words)
			if (w == g.word)
				return g.way;
		return nullptr;
	}
	for (const direction &d : directions)
		if (w == d.word)
			return &d;
	return nullptr;
}

namespace {

// One end of a passage seen from the other: passages are followed both ways,
// so that a part is found whole from any of its nodes.
struct neighbour {
	int node;
	cell step; // {0, 0} for a word with no cell
	cell lean; // the side a free cell is looked for first
};

// The cells taken, one flat table looked up by open addressing: the search
// for a free cell asks about hundreds of cells for each box.
struct taken_cells {
	std::vector<std::uint64_t> keys; // by slot: the cell, or free
	std::size_t shift = 64, size = 0;
};

// A free slot holds the key of the cell at the least coordinates, which
// no box is ever given: cells stay within a few thousand of the origin.
constexpr std::uint64_t free_slot = 0x8000000080000000, mix = 0x9e3779b97f4a7c15;

std::uint64_t cell_key(int x, int y)
{
	return static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32 | static_cast<std::uint32_t>(y);
}

// The slot of a cell, or the free slot where it would go.
std::size_t slot_of(const taken_cells &t, std::uint64_t key)
{
	std::size_t at = static_cast<std::size_t>((key * mix) >> t.shift);
	while (t.keys[at] != free_slot && t.keys[at] != key)
		at = (at + 1) & (t.keys.size() - 1);
	return at;
}

bool is_taken(const taken_cells &t, int x, int y)
{
	return t.size > 0 && t.keys[slot_of(t, cell_key(x, y))] != free_slot;
}

void take(taken_cells &t, int x, int y)
{
	if (2 * (t.size + 1) > t.keys.size()) {
		std::vector<std::uint64_t> keys = std::move(t.keys);
		t.keys.assign(keys.empty() ? 64 : 4 * keys.size(), free_slot);
		t.shift = 64;
		for (std::size_t s = t.keys.size(); s > 1; s /= 2)
			t.shift--;
		for (std::uint64_t key : keys)
			if (key != free_slot)
				t.keys[slot_of(t, key)] = key;
	}
	std::size_t at = slot_of(t, cell_key(x, y));
	if (t.keys[at] == free_slot) {
		t.keys[at] = cell_key(x, y);
		t.size++;
	}
}

// Around any cell, the square this far out holds more cells than there
// are nodes, so a free one is always found in it.
constexpr int reach = 8;
static_assert((2 * reach + 1) * (2 * reach + 1) > static_cast<int>(byte_nodes));

int square(int v)
{
	return v * v;
}

// The free cell nearest the target, then nearest the origin, then
// furthest along the lean; the rest of a tie goes north, then west.
cell nearest_free(const taken_cells &taken, cell origin, cell step, cell lean)
{
	cell target{origin.x + step.x, origin.y + step.y};
	cell best = target;
	std::tuple<int, int, int, int, int> best_key{};
	bool found = false;
	for (int y = target.y - reach; y <= target.y + reach; y++)
		for (int x = target.x - reach; x <= target.x + reach; x++) {
			if (is_taken(taken, x, y))
				continue;
			int ox = x - origin.x, oy = y - origin.y;
			std::tuple<int, int, int, int, int> key{square(x - target.x) + square(y - target.y),
			                                        square(ox) + square(oy), -(ox * lean.x + oy * lean.y),
			                                        -y, x};
			if (!found || key < best_key) {
				best = {x, y};
				best_key = key;
				found = true;
			}
		}
	return best;
}

struct part {
	std::vector<int> nodes;
	int left, right, bottom, top;
	int caption; // its node, or -1 for none
};

// The nodes that trusted pairs join to start, each with its cell from
// start's, by a breadth-first walk of their own: a block that moves whole,
// so that no box placed before can push one of its boxes out of line. A
// contradiction inside the block takes the nearest free cell in it.
std::vector<std::pair<int, cell>> lay_block(int start, const std::array<std::vector<neighbour>, node_limit> &around,
                                            const std::array<bool, node_limit> &placed)
{
	std::vector<std::pair<int, cell>> block{{start, {0, 0}}};
	taken_cells own;
	take(own, 0, 0);
	std::array<bool, node_limit> in{};
	in[static_cast<std::size_t>(start)] = true;
	for (std::size_t k = 0; k < block.size(); k++) {
		auto [n, at] = block[k];
		for (const neighbour &nb : around[static_cast<std::size_t>(n)]) {
			std::size_t m = static_cast<std::size_t>(nb.node);
			if ((nb.step.x == 0 && nb.step.y == 0) || placed[m] || in[m])
				continue;
			cell c = nearest_free(own, at, nb.step, nb.lean);
			in[m] = true;
			take(own, c.x, c.y);
			block.push_back({nb.node, c});
		}
	}
	return block;
}

bool fits(const taken_cells &taken, const std::vector<std::pair<int, cell>> &block, cell at)
{
	return std::none_of(block.begin(), block.end(),
	                    [&](const auto &b) { return is_taken(taken, at.x + b.second.x, at.y + b.second.y); });
}

// How far from its cell a block is tried before it goes beside the part.
constexpr int block_reach = 4;

// Blocks placed one by one: the first at the origin, each other where a
// node that another word reaches would stand, or as near as the block
// fits, its lean first; failing that, east of all placed so far.
part place_part(int root, const std::array<std::vector<neighbour>, node_limit> &around,
                std::array<bool, node_limit> &placed, std::array<cell, node_limit> &cells)
{
	part p{};
	p.caption = -1;
	taken_cells taken;
	std::vector<std::pair<int, neighbour>> waiting;
	int right = 0;
	auto put_block = [&](const std::vector<std::pair<int, cell>> &block, cell at) {
		for (const auto &[n, c] : block) {
			cell to{at.x + c.x, at.y + c.y};
			cells[static_cast<std::size_t>(n)] = to;
			placed[static_cast<std::size_t>(n)] = true;
			take(taken, to.x, to.y);
			p.nodes.push_back(n);
			right = std::max(right, to.x);
		}
		for (const auto &[n, c] : block)
			for (const neighbour &nb : around[static_cast<std::size_t>(n)])
				if (!placed[static_cast<std::size_t>(nb.node)])
					waiting.push_back({n, nb});
	};
	put_block(lay_block(root, around, placed), {0, 0});
	for (std::size_t waited = 0; waited < waiting.size(); waited++) {
		auto [from, nb] = waiting[waited];
		if (placed[static_cast<std::size_t>(nb.node)])
			continue;
		std::vector<std::pair<int, cell>> block = lay_block(nb.node, around, placed);
		cell origin = cells[static_cast<std::size_t>(from)];
		cell target = nearest_free(taken, origin, nb.step, nb.lean), best{};
		std::tuple<int, int, int, int> best_key{};
		bool found = false;
		for (int y = target.y - block_reach; y <= target.y + block_reach; y++)
			for (int x = target.x - block_reach; x <= target.x + block_reach; x++) {
				int ox = x - origin.x, oy = y - origin.y;
				std::tuple<int, int, int, int> key{square(x - target.x) + square(y - target.y),
				                                   -(ox * nb.lean.x + oy * nb.lean.y), -y, x};
				if ((!found || key < best_key) && fits(taken, block, {x, y})) {
					best = {x, y};
					best_key = key;
					found = true;
				}
			}
		if (!found) {
			int least = 0;
			for (const auto &b : block)
				least = std::min(least, b.second.x);
			best = {right + 1 - least, target.y};
		}
		put_block(block, best);
	}
	p.left = p.right = p.bottom = p.top = 0;
	for (int n : p.nodes) {
		cell c = cells[static_cast<std::size_t>(n)];
		p.left = std::min(p.left, c.x);
		p.right = std::max(p.right, c.x);
		p.bottom = std::min(p.bottom, c.y);
		p.top = std::max(p.top, c.y);
	}
	return p;
}

// Parts from left to right, top-aligned, in shelves of at least 8 cells,
// or the widest part, or the side of a square of the parts' area: a few
// parts stand in one row. A part that a full shelf has no room for at its
// end goes under the parts already there, where it fits in the shelf's
// height, before a new shelf is begun, so that the many small levels of a
// large game fill the room beside its largest. A part's caption takes a
// row above it, at its left.
constexpr int least_shelf = 8;

void set_side_by_side(const std::vector<part> &parts, std::array<cell, node_limit> &cells)
{
	int widest = 0, area = 0;
	auto height_of = [](const part &p) { return p.top - p.bottom + 1 + (p.caption >= 0 ? 1 : 0); };
	for (const part &p : parts) {
		widest = std::max(widest, p.right - p.left + 1);
		area += (p.right - p.left + 1) * height_of(p);
	}
	int side = 0;
	while (side * side < area)
		side++;
	int limit = std::max({least_shelf, widest, side}), x = 0, top = 0, shelf = 0;
	std::vector<int> depth(static_cast<std::size_t>(limit), 0); // the rows taken in each column of the shelf
	for (const part &p : parts) {
		int width = p.right - p.left + 1, height = height_of(p);
		cell at{x, top};
		bool under = false;
		if (x > 0 && x + width > limit) {
			for (int c = 0; c + width <= x && !under; c++) {
				int taken = *std::max_element(depth.begin() + c, depth.begin() + c + width);
				if (taken + height <= shelf) {
					at = {c, top - taken};
					under = true;
				}
			}
			if (!under) {
				top -= shelf;
				x = 0;
				shelf = 0;
				std::fill(depth.begin(), depth.end(), 0);
				at = {0, top};
			}
		}
		int below = p.caption >= 0 ? 1 : 0;
		if (p.caption >= 0)
			cells[static_cast<std::size_t>(p.caption)] = at;
		for (int n : p.nodes) {
			cell &c = cells[static_cast<std::size_t>(n)];
			c = {c.x - p.left + at.x, c.y - p.top + at.y - below};
		}
		for (int c = at.x; c < at.x + width; c++)
			depth[static_cast<std::size_t>(c)] = top - at.y + height;
		if (!under) {
			x += width;
			shelf = std::max(shelf, height);
		}
	}
}

bool drawn_node(const std::array<bool, node_limit> &drawn, int n)
{
	return n >= 0 && static_cast<std::size_t>(n) < byte_nodes && drawn[static_cast<std::size_t>(n)];
}

bool joins_levels(const passage &l)
{
	return l.move || (l.way != nullptr && l.way->side != nullptr);
}

int level_root(std::array<int, node_limit> &up, int n)
{
	while (up[static_cast<std::size_t>(n)] != n)
		n = up[static_cast<std::size_t>(n)] = up[static_cast<std::size_t>(up[static_cast<std::size_t>(n)])];
	return n;
}

// The levels of each group that other words join, each with its caption,
// in the order a walk from the group's lowest level reaches them.
std::vector<std::pair<int, int>> order_levels(const std::array<bool, node_limit> &drawn,
                                              const std::vector<passage> &passages,
                                              const std::array<int, node_limit> &levels,
                                              std::vector<level_caption> &captions)
{
	std::array<std::vector<std::size_t>, node_limit> links;
	for (std::size_t k = 0; k < passages.size(); k++) {
		const passage &l = passages[k];
		if (!drawn_node(drawn, l.from) || !drawn_node(drawn, l.to))
			continue;
		int a = levels[static_cast<std::size_t>(l.from)], b = levels[static_cast<std::size_t>(l.to)];
		if (a == b)
			continue;
		links[static_cast<std::size_t>(a)].push_back(k);
		links[static_cast<std::size_t>(b)].push_back(k);
	}
	std::array<bool, node_limit> seen{};
	std::vector<std::pair<int, int>> order; // each level's first node, and its caption or -1
	for (std::size_t n = 0; n < byte_nodes; n++) {
		if (!drawn[n] || levels[n] != static_cast<int>(n) || seen[n])
			continue;
		seen[n] = true;
		order.push_back({static_cast<int>(n), -1});
		for (std::size_t q = order.size() - 1; q < order.size(); q++)
			for (std::size_t k : links[static_cast<std::size_t>(order[q].first)]) {
				const passage &l = passages[k];
				int to = levels[static_cast<std::size_t>(l.to)];
				bool onward = to != order[q].first;
				int other = onward ? to : levels[static_cast<std::size_t>(l.from)];
				if (seen[static_cast<std::size_t>(other)])
					continue;
				seen[static_cast<std::size_t>(other)] = true;
				int node = static_cast<int>(byte_nodes + captions.size());
				captions.push_back({node, k, onward});
				order.push_back({other, node});
			}
	}
	return order;
}

}

std::vector<level_caption> place_on_grid(const std::array<bool, node_limit> &drawn,
                                         const std::vector<passage> &passages, std::array<cell, node_limit> &cells,
                                         std::array<int, node_limit> &levels)
{
	// The levels: each joined under its lowest node.
	for (std::size_t n = 0; n < node_limit; n++)
		levels[n] = static_cast<int>(n);
	for (const passage &l : passages) {
		if (!drawn_node(drawn, l.from) || !drawn_node(drawn, l.to) || !joins_levels(l))
			continue;
		int a = level_root(levels, l.from), b = level_root(levels, l.to);
		levels[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
	}
	for (std::size_t n = 0; n < node_limit; n++)
		levels[n] = level_root(levels, static_cast<int>(n));
	// The compass exits that another the opposite way answers: only such a
	// pair places a box from another. A one-way exit, or one its way back
	// contradicts, could pull a box out of a grid that all the others agree on.
	// By both ends, bytes, and the step, each way -1, 0 or 1.
	std::vector<bool> ways(byte_nodes * byte_nodes * 9);
	auto way_at = [](int from, int to, int dx, int dy) {
		return ((static_cast<std::size_t>(from) * byte_nodes + static_cast<std::size_t>(to)) * 3 +
		        static_cast<std::size_t>(dx + 1)) *
		               3 +
		       static_cast<std::size_t>(dy + 1);
	};
	for (const passage &l : passages)
		if (l.way != nullptr && l.way->side != nullptr && drawn_node(drawn, l.from) && drawn_node(drawn, l.to))
			ways[way_at(l.from, l.to, l.way->dx, l.way->dy)] = true;
	std::array<std::vector<neighbour>, node_limit> around;
	for (const passage &l : passages) {
		if (l.from == l.to || !drawn_node(drawn, l.from) || !drawn_node(drawn, l.to) ||
		    levels[static_cast<std::size_t>(l.from)] != levels[static_cast<std::size_t>(l.to)])
			continue;
		// Other words lean east, where a map is read on; an untrusted
		// compass exit leans its way.
		cell step{0, 0}, lean{1, 0};
		if (l.way != nullptr) {
			cell way{l.way->dx, l.way->dy};
			bool trusted = l.way->side != nullptr && ways[way_at(l.to, l.from, -way.x, -way.y)];
			step = trusted ? way : cell{0, 0};
			lean = l.way->side != nullptr ? way : cell{0, l.way->rise};
		}
		around[static_cast<std::size_t>(l.from)].push_back({l.to, step, lean});
		around[static_cast<std::size_t>(l.to)].push_back({l.from, {-step.x, -step.y}, {-lean.x, -lean.y}});
	}
	std::vector<level_caption> captions;
	std::array<bool, node_limit> placed{};
	std::vector<part> parts;
	for (auto [root, caption] : order_levels(drawn, passages, levels, captions)) {
		parts.push_back(place_part(root, around, placed, cells));
		parts.back().caption = caption;
	}
	set_side_by_side(parts, cells);
	return captions;
}

// Helvetica's advance widths in thousandths of an em, from the blank to '~'.
constexpr std::int16_t helvetica[95] = {
	278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
	556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
	611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
	667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
	222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584,
};

int text_width(const std::string &line, int points)
{
	std::int64_t thousandths = 0;
	for (unsigned char c : line)
		thousandths += c >= 32 && c < 127 ? helvetica[c - 32] : 1000;
	return static_cast<int>((thousandths * points * 6 / 5 + 999) / 1000);
}

// Graphviz's least box, 0.75 by 0.3 inches; its margins, 0.08 by 0.03
// inches a side, come on top of the label, 10 points for the name and 8
// for the objects.
constexpr int least_width = 54, least_height = 22;

box_size estimate_box(const std::vector<std::string> &name_lines, const std::vector<std::string> &object_lines)
{
	int width = 0, height = 0;
	for (const std::string &line : name_lines) {
		width = std::max(width, text_width(line, 10));
		height += 12;
	}
	for (const std::string &line : object_lines) {
		width = std::max(width, text_width(line, 8));
		height += 10;
	}
	return {std::max(width + 14, least_width), std::max(height + 6, least_height)};
}

namespace {

// Where each of the cells from first to last starts, each as long as its
// longest box and those with none as long as the least box.
std::vector<int> starts(int first, int last, const std::vector<std::pair<int, int>> &lengths, int least, int gap)
{
	std::vector<int> longest(static_cast<std::size_t>(last - first + 1), least);
	for (auto [at, length] : lengths) {
		int &l = longest[static_cast<std::size_t>(at - first)];
		l = std::max(l, length);
	}
	std::vector<int> start(longest.size() + 1, 0);
	for (std::size_t i = 0; i < longest.size(); i++)
		start[i + 1] = start[i] + longest[i] + gap;
	return start;
}

}

void cell_centres(const std::array<bool, node_limit> &drawn, const std::array<cell, node_limit> &cells,
                  const std::array<box_size, node_limit> &boxes, std::array<cell, node_limit> &centres,
                  grid_frame &frame)
{
	std::vector<std::pair<int, int>> widths, heights;
	int left = 0, right = 0, bottom = 0, top = 0;
	bool any = false;
	for (std::size_t n = 0; n < node_limit; n++) {
		if (!drawn[n])
			continue;
		cell c = cells[n];
		left = any ? std::min(left, c.x) : c.x;
		right = any ? std::max(right, c.x) : c.x;
		bottom = any ? std::min(bottom, c.y) : c.y;
		top = any ? std::max(top, c.y) : c.y;
		any = true;
		widths.push_back({c.x, boxes[n].width});
		heights.push_back({c.y, boxes[n].height});
	}
	frame = {left, bottom, {0}, {0}};
	if (!any)
		return;
	frame.xs = starts(left, right, widths, least_width, column_gap);
	frame.ys = starts(bottom, top, heights, least_height, row_gap);
	for (std::size_t n = 0; n < node_limit; n++) {
		if (!drawn[n])
			continue;
		std::size_t i = static_cast<std::size_t>(cells[n].x - left),
			    j = static_cast<std::size_t>(cells[n].y - bottom);
		centres[n] = {(frame.xs[i] + frame.xs[i + 1] - column_gap) / 2,
		              (frame.ys[j] + frame.ys[j + 1] - row_gap) / 2};
	}
}

const char *facing_side(cell from, cell to)
{
	int dx = to.x - from.x, dy = to.y - from.y;
	for (const direction &d : directions)
		if (d.side != nullptr && d.dx == dx && d.dy == dy)
			return d.side;
	return nullptr;
}
