// Lines are straight pieces: a piece that crosses a box is found by
// clipping it to the box, and the lanes are the middle of the gaps that
// layout.h leaves between the rows and columns of cells.
#include "route.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace {

struct point {
	double x, y;
};

struct rect {
	double left, bottom, right, top;
};

rect around(const node_box &b, double grow)
{
	return {b.x - b.width / 2.0 - grow, b.y - b.height / 2.0 - grow, b.x + b.width / 2.0 + grow,
	        b.y + b.height / 2.0 + grow};
}

bool overlap(const rect &a, const rect &b)
{
	return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// The stretch of the segment from p to q inside r, as parts of its length;
// empty when t0 >= t1.
std::pair<double, double> clip(point p, point q, const rect &r)
{
	double t0 = 0, t1 = 1, dx = q.x - p.x, dy = q.y - p.y;
	const double across[4] = {-dx, dx, -dy, dy};
	const double room[4] = {p.x - r.left, r.right - p.x, p.y - r.bottom, r.top - p.y};
	for (int k = 0; k < 4; k++) {
		if (across[k] == 0) {
			if (room[k] < 0)
				return {1, 0};
			continue;
		}
		double t = room[k] / across[k];
		if (across[k] < 0)
			t0 = std::max(t0, t);
		else
			t1 = std::min(t1, t);
	}
	return {t0, t1};
}

bool crosses(point p, point q, const rect &r)
{
	auto [t0, t1] = clip(p, q, r);
	return t0 < t1;
}

point along(point p, point q, double t)
{
	return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
}

// Where the segment from p, inside a box, to q leaves the box.
point leaving(point p, point q, const node_box &b)
{
	return along(p, q, clip(p, q, around(b, 0)).second);
}

// Rectangles by the squares of 64 points they touch, so that a question
// about one place looks only at what stands near it: a damaged game can
// have thousands of edges. The squares are one flat table, looked up by
// open addressing, each square a list through one array of the
// rectangles in the order they were added: a map of vectors spent most
// of a large map's time allocating.
constexpr std::uint32_t none = static_cast<std::uint32_t>(-1);

struct square_slot {
	std::int64_t key;          // the square
	std::uint32_t first, last; // its list's entries; none for a free slot
};

struct square_entry {
	std::uint32_t rect, next;
};

struct spatial_index {
	std::vector<rect> rects;
	std::vector<int> owners;
	std::vector<square_slot> slots;
	std::vector<square_entry> entries;
	std::size_t shift = 64, squares = 0;
};

constexpr double square_side = 64;
constexpr std::uint64_t mix = 0x9e3779b97f4a7c15;

std::int64_t square_key(std::int64_t x, std::int64_t y)
{
	return x * 1000003 + y;
}

// The slot of a square, or the free slot where it would go.
std::size_t slot_of(const spatial_index &ix, std::int64_t key)
{
	std::size_t at = static_cast<std::size_t>((static_cast<std::uint64_t>(key) * mix) >> ix.shift);
	while (ix.slots[at].first != none && ix.slots[at].key != key)
		at = (at + 1) & (ix.slots.size() - 1);
	return at;
}

// Four times the slots, for a table at most half full.
void grow(spatial_index &ix)
{
	std::vector<square_slot> slots = std::move(ix.slots);
	std::size_t size = slots.empty() ? 256 : 4 * slots.size();
	ix.shift = 64;
	for (std::size_t s = size; s > 1; s /= 2)
		ix.shift--;
	ix.slots.assign(size, {0, none, none});
	for (const square_slot &old : slots)
		if (old.first != none)
			ix.slots[slot_of(ix, old.key)] = old;
}

template <class Visit>
bool any_near(const spatial_index &ix, const rect &area, Visit visit)
{
	if (ix.squares == 0)
		return false;
	auto low = [](double v) { return static_cast<std::int64_t>(std::floor(v / square_side)); };
	for (std::int64_t x = low(area.left); x <= low(area.right); x++)
		for (std::int64_t y = low(area.bottom); y <= low(area.top); y++)
			for (std::uint32_t e = ix.slots[slot_of(ix, square_key(x, y))].first; e != none;
			     e = ix.entries[e].next) {
				std::uint32_t k = ix.entries[e].rect;
				if (visit(ix.rects[k], ix.owners[k]))
					return true;
			}
	return false;
}

void add_rect(spatial_index &ix, const rect &r, int owner)
{
	auto low = [](double v) { return static_cast<std::int64_t>(std::floor(v / square_side)); };
	std::uint32_t k = static_cast<std::uint32_t>(ix.rects.size());
	ix.rects.push_back(r);
	ix.owners.push_back(owner);
	for (std::int64_t x = low(r.left); x <= low(r.right); x++)
		for (std::int64_t y = low(r.bottom); y <= low(r.top); y++) {
			if (2 * (ix.squares + 1) > ix.slots.size())
				grow(ix);
			std::int64_t key = square_key(x, y);
			square_slot &slot = ix.slots[slot_of(ix, key)];
			std::uint32_t e = static_cast<std::uint32_t>(ix.entries.size());
			ix.entries.push_back({k, none});
			if (slot.first == none) {
				slot = {key, e, e};
				ix.squares++;
			} else {
				ix.entries[slot.last].next = e;
				slot.last = e;
			}
		}
}

// Past this many looks at a rectangle, the labels still to place stand at
// the middle of their lines without a search: the same file still gives
// the same graph, in bounded time.
constexpr std::int64_t look_budget = 2000000;

// A straight piece of a line, and the edge it belongs to.
struct piece {
	point p, q;
	int edge;
};

struct router {
	const std::array<bool, node_limit> &drawn;
	const std::array<cell, node_limit> &cells;
	const std::array<node_box, node_limit> &boxes;
	const grid_frame &frame;
	spatial_index nodes, labels;
	std::array<int, node_limit> loops{};
	std::int64_t looks = 0;
	int laned = 0; // lines put on the lanes so far
	// The stretches of the lanes' tracks that lines run along, by the
	// track's direction (0 along a row, 1 along a column) and place.
	std::map<std::pair<int, long>, std::vector<std::pair<double, double>>> tracks;
	// Every line's pieces, by the squares they touch, once all are drawn.
	spatial_index lines;
	std::vector<piece> pieces;
};

// Whether a line between two boxes runs through any box but theirs.
bool blocked(router &r, const std::vector<point> &line, int from, int to)
{
	for (std::size_t k = 0; k + 1 < line.size(); k++) {
		point p = line[k], q = line[k + 1];
		rect span{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
		if (any_near(r.nodes, span, [&](const rect &box, int n) {
			    r.looks++;
			    return n != from && n != to && crosses(p, q, box);
		    }))
			return true;
	}
	return false;
}

double distance(point c, point p, point q)
{
	double dx = q.x - p.x, dy = q.y - p.y, length = dx * dx + dy * dy;
	double t = length == 0 ? 0 : std::clamp(((c.x - p.x) * dx + (c.y - p.y) * dy) / length, 0.0, 1.0);
	return std::hypot(c.x - p.x - t * dx, c.y - p.y - t * dy);
}

// Whether a label's centre stands nearer its own line than any other, by
// a point to spare, so that a reader takes it for the line's.
bool owned(router &r, point c, int self, const std::vector<point> &line)
{
	double own = 1e18;
	for (std::size_t k = 0; k + 1 < line.size(); k++)
		own = std::min(own, distance(c, line[k], line[k + 1]));
	rect near{c.x - own - 2, c.y - own - 2, c.x + own + 2, c.y + own + 2};
	return !any_near(r.lines, near, [&](const rect &, int k) {
		r.looks++;
		const piece &other = r.pieces[static_cast<std::size_t>(k)];
		return other.edge != self && distance(c, other.p, other.q) < own + 1;
	});
}

void add_pieces(router &r, const std::vector<point> &line, int edge)
{
	for (std::size_t k = 0; k + 1 < line.size(); k++) {
		point p = line[k], q = line[k + 1];
		add_rect(r.lines, {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)},
		         static_cast<int>(r.pieces.size()));
		r.pieces.push_back({p, q, edge});
	}
}

bool free_for_label(router &r, const rect &label)
{
	auto hit = [&](const rect &other, int) {
		r.looks++;
		return overlap(label, other);
	};
	return !any_near(r.nodes, label, hit) && !any_near(r.labels, label, hit);
}

rect label_at(point c, int width, int height)
{
	return {c.x - width / 2.0 - 1, c.y - height / 2.0 - 1, c.x + width / 2.0 + 1, c.y + height / 2.0 + 1};
}

// Along the line's pieces, longest first, at the middle and then further
// out, beside the line, to its right first, where an edge's partner the
// other way is not, or on it; failing those, in rings around the middle
// of the longest piece.
point place_label(router &r, int self, const std::vector<point> &line, int width, int height,
                  std::initializer_list<double> spots = {0.5, 0.35, 0.65, 0.2, 0.8})
{
	std::vector<std::size_t> order;
	for (std::size_t k = 0; k + 1 < line.size(); k++)
		order.push_back(k);
	auto length = [&](std::size_t k) { return std::hypot(line[k + 1].x - line[k].x, line[k + 1].y - line[k].y); };
	std::stable_sort(order.begin(), order.end(),
	                 [&](std::size_t a, std::size_t b) { return length(a) > length(b); });
	for (std::size_t k : order) {
		if (r.looks >= look_budget)
			break;
		point p = line[k], q = line[k + 1];
		double len = std::max(length(k), 1.0);
		point across{-(q.y - p.y) / len, (q.x - p.x) / len};
		double aside = std::abs(across.x) * (width / 2.0 + 3) + std::abs(across.y) * (height / 2.0 + 3);
		for (double t : spots)
			for (int side : {-1, 1, 0}) {
				point c = along(p, q, t);
				c = {c.x + side * across.x * aside, c.y + side * across.y * aside};
				rect box = label_at(c, width, height);
				if (free_for_label(r, box) && owned(r, c, self, line)) {
					add_rect(r.labels, box, -1);
					return c;
				}
			}
	}
	point middle = along(line[order[0]], line[order[0] + 1], 0.5);
	for (int ring = 1; ring <= 30 && r.looks < look_budget; ring++)
		for (int k = 0; k < 16; k++) {
			double angle = k * 3.14159265358979 / 8;
			point c{middle.x + ring * 6 * std::cos(angle), middle.y + ring * 6 * std::sin(angle)};
			rect box = label_at(c, width, height);
			if (free_for_label(r, box) && owned(r, c, self, line)) {
				add_rect(r.labels, box, -1);
				return c;
			}
		}
	add_rect(r.labels, label_at(middle, width, height), -1);
	return middle;
}

// The lanes beside a cell: the one to its east or west (side 1 or -1) of
// its column, and to its north or south of its row.
double lane_x(const grid_frame &f, int column, int side)
{
	std::size_t i = static_cast<std::size_t>(column - f.left + (side > 0 ? 1 : 0));
	return f.xs[i] - column_gap / 2.0;
}

double lane_y(const grid_frame &f, int row, int side)
{
	std::size_t j = static_cast<std::size_t>(row - f.bottom + (side > 0 ? 1 : 0));
	return f.ys[j] - row_gap / 2.0;
}

int toward(int from, int to)
{
	return to > from ? 1 : to < from ? -1 : 1;
}

// From the tail's centre to a corner of its cell, the one that faces the
// head unless told another, along the lanes to a corner of the head's
// cell, and into the head: lanes hold no boxes, and the way to a corner
// of a cell runs inside that cell.
std::vector<point> by_lanes(const router &r, int from, int to, cell out, cell in, double track)
{
	cell a = r.cells[static_cast<std::size_t>(from)], b = r.cells[static_cast<std::size_t>(to)];
	const node_box &ta = r.boxes[static_cast<std::size_t>(from)], &tb = r.boxes[static_cast<std::size_t>(to)];
	point first{lane_x(r.frame, a.x, out.x) + track, lane_y(r.frame, a.y, out.y) + track};
	point last{lane_x(r.frame, b.x, in.x) + track, lane_y(r.frame, b.y, in.y) + track};
	std::vector<point> line{{static_cast<double>(ta.x), static_cast<double>(ta.y)}, first};
	if (first.x != last.x && first.y != last.y)
		line.push_back({last.x, first.y});
	if (first.x != last.x || first.y != last.y)
		line.push_back(last);
	line.push_back({static_cast<double>(tb.x), static_cast<double>(tb.y)});
	// Each end starts on its box's outline.
	line[0] = leaving(line[0], line[1], ta);
	std::size_t e = line.size() - 1;
	line[e] = leaving(line[e], line[e - 1], tb);
	return line;
}

// The pieces of a line on the lanes, between its first corner and its
// last, each with the track it runs along and its stretch of it.
template <class Visit>
bool any_lane_piece(const std::vector<point> &line, Visit visit)
{
	for (std::size_t k = 1; k + 2 < line.size(); k++) {
		point p = line[k], q = line[k + 1];
		int along = std::abs(p.y - q.y) < 0.5 ? 0 : 1;
		long place = std::lround(along == 0 ? p.y : p.x);
		double from = along == 0 ? p.x : p.y, to = along == 0 ? q.x : q.y;
		if (visit(std::pair<int, long>{along, place}, std::min(from, to), std::max(from, to)))
			return true;
	}
	return false;
}

bool tracks_free(const router &r, const std::vector<point> &line)
{
	return !any_lane_piece(line, [&](std::pair<int, long> track, double low, double high) {
		for (long near = track.second - 1; near <= track.second + 1; near++) {
			auto found = r.tracks.find({track.first, near});
			if (found != r.tracks.end())
				for (auto [l, h] : found->second)
					if (std::min(h, high) - std::max(l, low) > 0.5)
						return true;
		}
		return false;
	});
}

// Each line on the lanes keeps to a track of its own, 3 points apart from
// the next, the middle of the lane first: the corners that face the other
// end first; then, should the stubs hung under a box stand in the way, the
// others. Failing a free track, tracks are taken in turn.
constexpr int track_order[] = {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6};

std::vector<point> by_free_lanes(router &r, int from, int to)
{
	cell a = r.cells[static_cast<std::size_t>(from)], b = r.cells[static_cast<std::size_t>(to)];
	constexpr cell corners[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
	std::vector<std::pair<cell, cell>> ways{
		{{toward(a.x, b.x), toward(a.y, b.y)}, {toward(b.x, a.x), toward(b.y, a.y)}}};
	for (cell out : corners)
		for (cell in : corners)
			ways.push_back({out, in});
	std::vector<point> line;
	bool found = false;
	for (std::size_t k = 0; k < ways.size() && !found; k++)
		for (int t : track_order) {
			line = by_lanes(r, from, to, ways[k].first, ways[k].second, t * 3.0);
			if (tracks_free(r, line) && !blocked(r, line, from, to)) {
				found = true;
				break;
			}
		}
	if (!found) {
		double track = (r.laned % 7 - 3) * 3.0;
		line = by_lanes(r, from, to, ways[0].first, ways[0].second, track);
		for (std::size_t k = 1; k < ways.size() && blocked(r, line, from, to); k++)
			line = by_lanes(r, from, to, ways[k].first, ways[k].second, track);
	}
	any_lane_piece(line, [&](std::pair<int, long> track, double low, double high) {
		r.tracks[track].push_back({low, high});
		return false;
	});
	r.laned++;
	return line;
}

// A line from a box back into it: out of its east side and in again, or
// the west for a second loop.
std::vector<point> loop(router &r, int n)
{
	const node_box &b = r.boxes[static_cast<std::size_t>(n)];
	int side = r.loops[static_cast<std::size_t>(n)]++ % 2 == 0 ? 1 : -1;
	double edge = b.x + side * b.width / 2.0, out = edge + side * 14, high = b.y + b.height / 4.0,
	       low = b.y - b.height / 4.0;
	return {{edge, high}, {out, high}, {out, low}, {edge, low}};
}

// Straight between neighbours, through the sides that face each other,
// moved aside along those sides, to the right as it runs for a shift above
// 0, so that edges between the same boxes stand apart. A diagonal leaves
// by a corner: moved, it leaves by the side next to it and enters by the
// top or bottom next to the other corner, or the other way round, so that
// it stays parallel.
std::vector<point> between_neighbours(const router &r, int from, int to, double shift)
{
	const node_box &a = r.boxes[static_cast<std::size_t>(from)], &b = r.boxes[static_cast<std::size_t>(to)];
	cell ca = r.cells[static_cast<std::size_t>(from)], cb = r.cells[static_cast<std::size_t>(to)];
	int dx = cb.x - ca.x, dy = cb.y - ca.y;
	point p{a.x + dx * a.width / 2.0, a.y + dy * a.height / 2.0},
		q{b.x - dx * b.width / 2.0, b.y - dy * b.height / 2.0};
	if (dx == 0 || dy == 0) {
		point by{dy * shift, -dx * shift};
		return {{p.x + by.x, p.y + by.y}, {q.x + by.x, q.y + by.y}};
	}
	double s = std::abs(shift);
	if (shift > 0)
		return {{p.x, p.y - dy * s}, {q.x + dx * s, q.y}};
	return {{p.x - dx * s, p.y}, {q.x, q.y + dy * s}};
}

std::vector<point> centre_to_centre(const router &r, int from, int to)
{
	const node_box &a = r.boxes[static_cast<std::size_t>(from)], &b = r.boxes[static_cast<std::size_t>(to)];
	point p{static_cast<double>(a.x), static_cast<double>(a.y)},
		q{static_cast<double>(b.x), static_cast<double>(b.y)};
	return {leaving(p, q, a), leaving(q, p, b)};
}

long whole(double v)
{
	return std::lround(v);
}

// Without a string of its own: a damaged game's map writes thousands of lines.
void append_number(std::string &out, long v)
{
	char text[24];
	out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

void append_point(std::string &out, point p)
{
	append_number(out, whole(p.x));
	out += ',';
	append_number(out, whole(p.y));
}

// dot's form of a line: the arrow's tip, then a B-spline of straight
// pieces, each piece's two inner points a third of the way from its ends;
// the line stops where the arrow, 6 points long, begins.
// A line with arrows at both ends starts with "s," and the tail's tip.
std::string spline(const std::vector<point> &line, bool both = false)
{
	auto shortened = [](point end, point before) {
		double len = std::max(std::hypot(end.x - before.x, end.y - before.y), 1.0),
		       arrow = std::min(6.0, len / 2);
		return point{end.x - (end.x - before.x) / len * arrow, end.y - (end.y - before.y) / len * arrow};
	};
	std::size_t last = line.size() - 1;
	point tip = line.back(), start = line.front();
	point head = shortened(line[last], line[last - 1]);
	point tail = both ? shortened(line[0], last == 1 ? head : line[1]) : line[0];
	auto at = [&](std::size_t k) { return k == last ? head : k == 0 ? tail : line[k]; };
	std::string pos;
	pos.reserve(16 * (3 * line.size() + 2)); // most points are short
	if (both) {
		pos = "s,";
		append_point(pos, start);
		pos += ' ';
	}
	pos += "e,";
	append_point(pos, tip);
	pos += ' ';
	append_point(pos, at(0));
	for (std::size_t k = 1; k < line.size(); k++)
		for (double t : {1.0 / 3, 2.0 / 3, 1.0}) {
			pos += ' ';
			append_point(pos, along(at(k - 1), at(k), t));
		}
	return pos;
}

// The ways of hanging in the order tried, each with the sides whose lines
// it would cross: across under the box it crosses the middle of the side.
struct hang_way {
	int hang;
	const char *crossed[2];
};

// clang-format off
constexpr hang_way hang_ways[] = {
	{0,                                  {"s", "se"}},
	{hang_right,                         {"s", "sw"}},
	{hang_above,                         {"n", "ne"}},
	{hang_above | hang_right,            {"n", "nw"}},
	{hang_out,                           {"sw", nullptr}},
	{hang_out | hang_right,              {"se", nullptr}},
	{hang_out | hang_above,              {"nw", nullptr}},
	{hang_out | hang_above | hang_right, {"ne", nullptr}},
};
// clang-format on

}

int choose_hang(const std::vector<const char *> &sides)
{
	for (const hang_way &w : hang_ways) {
		bool clear = std::none_of(sides.begin(), sides.end(), [&](const char *side) {
			return std::any_of(std::begin(w.crossed), std::end(w.crossed),
			                   [&](const char *c) { return c != nullptr && std::string(c) == side; });
		});
		if (clear)
			return w.hang;
	}
	return 0;
}

box_size with_stubs(box_size box, int stubs, int widest_label, int widest_stub, int hang)
{
	if (stubs == 0)
		return box;
	// The box stays in the middle of its room, in line with its row and
	// column, so the room grows on both sides by what the stubs take.
	int across = 6 + 5 * stubs + widest_label + 4 + widest_stub;
	int wide = (hang & hang_out) != 0 ? widest_label + 4 + widest_stub : std::max(0, across - box.width);
	return {box.width + 2 * wide, box.height + 2 * (6 + stubs * stub_step)};
}

namespace {

// Lays out the stubs of one box, in their order, and marks their nodes
// and labels taken: worked out as they hang under the box from its left
// side, then turned over the box's middle to hang as they are to.
void hang_stubs(router &r, int n, const std::vector<edge_path *> &stubs, const edge_path *first)
{
	const node_box &b = r.boxes[static_cast<std::size_t>(n)];
	int count = static_cast<int>(stubs.size()), widest = 0, hang = stubs[0]->hang;
	for (const edge_path *e : stubs)
		widest = std::max(widest, e->label_width);
	bool out = (hang & hang_out) != 0;
	auto turned = [&](point p) {
		return point{(hang & hang_right) != 0 ? 2.0 * b.x - p.x : p.x,
		             (hang & hang_above) != 0 ? 2.0 * b.y - p.y : p.y};
	};
	double left = b.x - b.width / 2.0, bottom = b.y - b.height / 2.0;
	double across = left + 6 + 5 * count + widest + 4;
	std::vector<point> line; // one for all: a box can have thousands of stubs
	for (int k = 0; k < count; k++) {
		edge_path &e = *stubs[static_cast<std::size_t>(k)];
		// Out past the side, the later ones start further right, so that
		// the earlier lines, which run left, cross none.
		double x = left + 6 + 5 * (out ? k : count - 1 - k), y = bottom - 8 - stub_height / 2.0 - k * stub_step;
		double node_x = out ? left + 6 - 3 - widest - 4 - e.stub_width / 2.0 : across + e.stub_width / 2.0;
		point centre = turned({node_x, y});
		e.stub_at = {static_cast<int>(std::lround(centre.x)), static_cast<int>(std::lround(centre.y))};
		node_box stub{e.stub_at.x, e.stub_at.y, e.stub_width, stub_height};
		add_rect(r.nodes, around(stub, 2), -1);
		double end = out ? node_x + e.stub_width / 2.0 : node_x - e.stub_width / 2.0;
		line.assign({turned({x, bottom}), turned({x, y}), turned({end, y})});
		// An arrival's node names the exit: its line needs no label.
		if (e.into)
			std::reverse(line.begin(), line.end());
		e.pos = spline(line);
		add_pieces(r, line, static_cast<int>(&e - first));
		e.lp.clear();
		if (e.label_width > 0) {
			point label = turned({out ? x - 3 - e.label_width / 2.0 : x + 3 + e.label_width / 2.0, y + 7});
			add_rect(r.labels, label_at(label, e.label_width, e.label_height), -1);
			append_point(e.lp, label);
		}
		e.facing = false;
	}
}

}

void route_edges(const std::array<bool, node_limit> &drawn, const std::array<cell, node_limit> &cells,
                 const std::array<node_box, node_limit> &boxes, const grid_frame &frame, std::vector<edge_path> &edges)
{
	router r{drawn, cells, boxes, frame, {}, {}, {}, 0, 0, {}, {}, {}};
	for (std::size_t n = 0; n < node_limit; n++)
		if (drawn[n])
			add_rect(r.nodes, around(boxes[n], 2), static_cast<int>(n));
	std::array<std::vector<edge_path *>, node_limit> stubs;
	for (edge_path &e : edges)
		if (e.stub_width > 0)
			stubs[static_cast<std::size_t>(e.from)].push_back(&e);
	for (std::size_t n = 0; n < node_limit; n++)
		if (!stubs[n].empty())
			hang_stubs(r, static_cast<int>(n), stubs[n], edges.data());
	// The edges from one box to another, each with its place among them:
	// with edges the other way too, each keeps to its right; else they
	// stand about the middle.
	// Sorted, the edges' ends: those of one pair stand together.
	std::vector<std::int64_t> ends;
	auto ends_of = [](int from, int to) { return std::int64_t{from} * std::int64_t{node_limit} + to; };
	for (const edge_path &e : edges)
		ends.push_back(ends_of(e.from, e.to));
	std::sort(ends.begin(), ends.end());
	std::vector<int> placed(ends.size(), 0); // by the first of each pair in ends
	auto ways = [&](int from, int to) {
		auto [first, last] = std::equal_range(ends.begin(), ends.end(), ends_of(from, to));
		return std::pair<std::size_t, int>{static_cast<std::size_t>(first - ends.begin()),
		                                   static_cast<int>(last - first)};
	};
	std::vector<std::vector<point>> lines(edges.size());
	for (std::size_t i = 0; i < edges.size(); i++) {
		edge_path &e = edges[i];
		if (e.stub_width > 0)
			continue;
		auto [first, n] = ways(e.from, e.to);
		int k = placed[first]++;
		bool both = ways(e.to, e.from).second != 0;
		double shift = both ? 4 + 8 * k : (k - (n - 1) / 2.0) * 8;
		std::vector<point> &line = lines[i];
		e.facing = false;
		if (e.from == e.to) {
			line = loop(r, e.from);
		} else {
			bool neighbours = facing_side(cells[static_cast<std::size_t>(e.from)],
			                              cells[static_cast<std::size_t>(e.to)]) != nullptr;
			line = neighbours ? between_neighbours(r, e.from, e.to, shift)
			                  : centre_to_centre(r, e.from, e.to);
			e.facing = neighbours;
			if (blocked(r, line, e.from, e.to)) {
				line = by_free_lanes(r, e.from, e.to);
				e.facing = false;
			}
		}
		e.pos = spline(line, e.head_width > 0);
	}
	// The labels once every line is drawn, so that each stands nearer its
	// own line than any other.
	for (std::size_t i = 0; i < edges.size(); i++)
		add_pieces(r, lines[i], static_cast<int>(i));
	for (std::size_t i = 0; i < edges.size(); i++) {
		edge_path &e = edges[i];
		if (e.stub_width > 0)
			continue;
		const std::vector<point> &line = lines[i];
		int self = static_cast<int>(i);
		bool two_way = e.head_width > 0;
		// A two-way line's words stand at its ends, the tail's first.
		point at = two_way ? place_label(r, self, line, e.label_width, e.label_height, {0.25, 0.15, 0.35})
		                   : place_label(r, self, line, e.label_width, e.label_height);
		e.lp.clear();
		append_point(e.lp, at);
		if (two_way) {
			e.head_lp.clear();
			append_point(e.head_lp,
			             place_label(r, self, line, e.head_width, e.head_height, {0.75, 0.85, 0.65}));
		}
	}
}
