// The map of a game: each location a node, each exit an edge, each move
// that an action makes a dotted edge, written as a Graphviz digraph and
// laid out by the compass words of the exits where they have any. Every
// table is salvaged as far as it can be read.
#include "../format/words.h"
#include "views.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../format/decode.h"
#include "../format/reader.h"
#include "../judge/refs.h"
#include "../map/compass.h"
#include "../map/label.h"
#include "../map/layout.h"
#include "../map/route.h"
#include "../writer/output.h"

namespace {

struct place {
	std::string name;
	std::vector<std::string> heads; // the name's lines, the number before the first
	std::string quoted_head;        // the first of them escaped for a quoted string, as stubs name it
	std::vector<exit_item> exits;
	std::vector<std::string> objects; // short names of those starting here
};

// An entry that moves the player from one location to another.
struct move {
	int from, to, verb, noun;
};

// Placed by the compass: every box, line and label where the map puts it,
// in points, which Graphviz's nop2 layout draws as given, so that dot
// takes no longer than it takes to write them. Each box is as large as the
// map reckons its label, or larger should the fonts come out wider than
// reckoned.
const char gridded[] = "digraph map {\n"
		       "\tgraph [layout=nop2, fontname=\"Helvetica\"];\n";

const char styles[] =
	"\tnode [shape=box, style=rounded, fontname=\"Helvetica\", fontsize=10, height=0.3, margin=\"0.08,0.03\"];\n"
	"\tedge [fontname=\"Helvetica\", fontsize=8, arrowsize=0.6];\n";

// A run of the map: where the graph goes, standard output or a string
// for a view that hands it on; how many locations, from 0, link to a
// page's "#l<n>"; and the faults it meets.
struct map_run {
	std::string *document;
	int linked;
	fault_log &faults;
	std::string line = {}; // the edge or stub being written: a damaged game has thousands
};

// The word the movement listing shows for each number, trailing blanks
// trimmed, empty for a number no entry carries; and the direction of each
// number, which any of its words can name (N as well as NORT).
void read_words(map_run &r, std::array<std::string, 256> &words, std::array<const direction *, 256> &ways)
{
	std::vector<word_item> entries;
	bool whole = fetch_vocabulary(entries);
	std::array<int, 256> first = first_of_numbers(entries);
	ways = {};
	for (std::size_t k = 0; k < entries.size(); k++) {
		const word_item &w = entries[k];
		std::string text;
		for (std::uint8_t c : w.text) {
			if (c == 0)
				break;
			text.push_back(static_cast<char>(c));
		}
		while (!text.empty() && text.back() == ' ')
			text.pop_back();
		if (ways[w.number] == nullptr)
			ways[w.number] = find_direction(text);
		if (first[w.number] == static_cast<int>(k))
			words[w.number] = text;
	}
	if (!whole)
		note_fault(r.faults, tables[table_vocabulary].key);
}

// Short names of a text table's first count texts. A text that ends the
// whole table leaves the later ones unnamed, as the listing leaves them
// unlisted; a fault leaves them unread. Past the first shown whole, which
// a tooltip shows, a name is only wrapped: a damaged title can run to
// kilobytes.
std::vector<std::string> read_names(map_run &r, table_id table, int count, int shown_whole)
{
	std::vector<std::string> names(static_cast<std::size_t>(count));
	int stopped;
	bool whole = walk_texts(
		text_table_of(table), stopped,
		[&names, shown_whole](int i, text_span &span) {
			text_item t{};
			decode_text(span, false, t); // a name needs no end
			names[static_cast<std::size_t>(i)] =
				short_name(t, i < shown_whole ? std::string::npos : wrapped_chars);
		},
		count, true);
	if (!whole)
		note_fault(r.faults, tables[table].key);
	return names;
}

void read_exits(map_run &r, std::vector<place> &places)
{
	int j;
	if (!walk_exits(
		    j,
		    [&places](int n, const std::vector<exit_item> &exits) {
			    places[static_cast<std::size_t>(n)].exits = exits;
		    },
		    static_cast<int>(places.size()), true))
		note_fault(r.faults, tables[table_movement].key);
}

// Only the objects that start at a location are named, so the descriptions
// are read no further than the last of them.
void read_objects(map_run &r, std::vector<place> &places)
{
	// The count is read before the address, as the other views read them.
	int count, stopped;
	if (!fetch_count(table_objects, count)) {
		note_fault(r.faults, tables[table_object_starts].key);
		return;
	}
	std::vector<int> at(static_cast<std::size_t>(count), -1);
	int last = -1;
	bool whole = walk_object_starts(
		stopped,
		[&places, &at, &last](int j, int start) {
			if (start_state(start) == nullptr && start < static_cast<int>(places.size())) {
				at[static_cast<std::size_t>(j)] = start;
				last = j;
			}
		},
		count);
	if (!whole)
		note_fault(r.faults, tables[table_object_starts].key);
	if (last < 0)
		return;
	std::vector<std::string> names = read_names(r, table_objects, last + 1, 0);
	for (int j = 0; j <= last; j++) {
		int start = at[static_cast<std::size_t>(j)];
		if (start < 0)
			continue;
		std::string name = names[static_cast<std::size_t>(j)];
		if (name.empty())
			name = "object " + std::to_string(j);
		places[static_cast<std::size_t>(start)].objects.push_back(name);
	}
}

// The move a list makes from a place in it to the end of the action list:
// its first AT among the conditions, its first GOTO among the actions,
// kept for each place the lists are walked from.
struct list_move {
	int from, to;
	bool whole;     // the lists end inside the image
	offset_t fault; // else where reading stopped
};

list_move walk_move(list_memo<list_move> &moves_from, offset_t address, int list)
{
	return walk_lists(
		moves_from, address, list, list_move{-1, -1, true, 0},
		[] {
			return list_move{-1, -1, false, fault_at};
		},
		[](int in, const token_item *t, list_move m) {
			// The conditions end where the actions begin: no AT lies past them.
			if (in == 1)
				m.from = -1;
			if (t != nullptr && in == 0 && is_at(*t))
				m.from = t->parameters[0];
			if (t != nullptr && in == 1 && is_goto(*t))
				m.to = t->parameters[0];
			return m;
		});
}

// Every entry of both tables whose conditions hold AT a location and whose
// actions GOTO another, in table order.
std::vector<move> read_moves(map_run &r)
{
	std::vector<move> moves;
	list_memo<list_move> moves_from;
	for (const entry_table &t : entry_tables) {
		int stopped;
		list_move cut{-1, -1, true, 0}; // the lists that stop the walk, if they do
		bool whole =
			walk_entry_heads(t, stopped, [&moves, &moves_from, &cut](int, int verb, int noun, int lists) {
				list_move m = walk_move(moves_from, lists, 0);
				if (!m.whole) {
					cut = m;
					return false;
				}
				if (m.from >= 0 && m.to >= 0)
					moves.push_back({m.from, m.to, verb, noun});
				return true;
			});
		if (!whole)
			note_fault(r.faults, t.key, -1, cut.whole ? fault_at : cut.fault);
	}
	return moves;
}

void emit(map_run &r, const std::string &s)
{
	if (r.document != nullptr)
		r.document->append(s);
	else
		out_data(s.data(), s.size());
}

// Lines are built by appending only: concatenating temporaries sets off
// a false alarm of g++ 12's optimizer (-Wrestrict).
std::string node_start(int n)
{
	std::string line = "\tL";
	line += std::to_string(n);
	return line;
}

std::string head_text(int n, const place &p)
{
	std::string head = std::to_string(n);
	if (!p.name.empty()) {
		head += ' ';
		head += p.name;
	}
	return head;
}

// The name's lines, the number before the first.
std::vector<std::string> head_lines(int n, const place &p)
{
	std::vector<std::string> lines = wrap_name(p.name);
	std::string first = std::to_string(n);
	if (!p.name.empty()) {
		first += ' ';
		first += lines[0];
	}
	lines[0] = first;
	return lines;
}

std::vector<std::string> object_lines(const place &p)
{
	std::vector<std::string> lines;
	for (const std::string &object : p.objects)
		for (std::string &line : wrap_name(object))
			lines.push_back(std::move(line));
	return lines;
}

// A plain label is a quoted string; one with objects is HTML-like, so that
// their names can stand below in smaller type. A long name takes more than
// one line. Pin is the node's place on the grid, if it has one.
void emit_location(map_run &r, int n, const place &p, const std::string &pin)
{
	const std::vector<std::string> &heads = p.heads;
	std::string line = node_start(n);
	line += " [label=";
	if (p.objects.empty()) {
		line += '"';
		for (std::size_t k = 0; k < heads.size(); k++) {
			if (k > 0)
				line += "\\n";
			append_quoted(line, heads[k]);
		}
		line += '"';
	} else {
		line += '<';
		for (const std::string &h : heads) {
			append_html_label(line, h);
			line += "<BR/>";
		}
		line += "<FONT POINT-SIZE=\"8\">";
		std::vector<std::string> objects = object_lines(p);
		for (std::size_t k = 0; k < objects.size(); k++) {
			if (k > 0)
				line += "<BR/>";
			append_html_label(line, objects[k]);
		}
		line += "</FONT>>";
	}
	// The game starts at location 0, drawn with a thicker line.
	if (n == 0)
		line += ", penwidth=2";
	line += pin;
	if (n < r.linked) {
		line += ", URL=\"#l";
		line += std::to_string(n);
		line += "\", tooltip=\"";
		append_quoted(line, head_text(n, p));
		line += '"';
	}
	line += "];\n";
	emit(r, line);
}

// A word by its number, or the number after '#' where no word has it.
void append_word(std::string &line, int n, const std::array<std::string, 256> &words)
{
	const std::string &word = words[static_cast<std::size_t>(n)];
	if (word.empty()) {
		line += '#';
		line += std::to_string(n);
	} else {
		append_quoted(line, word);
	}
}

// Every exit from one box to another is one edge, and so is every move:
// parallel edges would crowd their labels, so an edge carries all its
// words, one a line, each once. Edges stand in the order of their first
// word.
struct edge {
	int from, to;
	bool dotted;
	std::vector<std::string> words;      // escaped for a quoted string
	int width;                           // of the label, in points
	std::string stub;                    // a stub's node label, escaped; empty for a line
	std::vector<const direction *> ways; // of the words
	std::vector<std::string> back;       // a two-way line's words from its head
	int back_width;
	bool arrival; // a stub at the head's box naming the tail, for an exit one way to another level
};

// A line's words stand one a line; a stub's, short as it is, on one.
std::string label_of(const edge &e)
{
	std::string label;
	for (const std::string &w : e.words) {
		if (!label.empty())
			label += e.stub.empty() ? "\\n" : " ";
		label += w;
	}
	return label;
}

// The edges by their ends, bytes, and whether dotted, each the place of
// its edge plus one, 0 for none yet: one flat table looked up by open
// addressing, twice as large as the ends it is asked about, since most
// maps are small and damaged lists can repeat one exit thousands of times.
struct edge_index {
	std::vector<std::uint32_t> keys, places; // by slot: the ends plus one, 0 for a free slot
	int shift = 64;
};

edge_index make_index(std::size_t asked)
{
	edge_index at;
	std::size_t size = 2;
	while (size < 2 * asked)
		size *= 2;
	for (std::size_t s = size; s > 1; s /= 2)
		at.shift--;
	at.keys.assign(size, 0);
	at.places.assign(size, 0);
	return at;
}

std::uint32_t &edge_at(edge_index &at, int from, int to, bool dotted)
{
	std::uint32_t key = (static_cast<std::uint32_t>(dotted) * 256 + static_cast<std::uint32_t>(from)) * 256 +
	                    static_cast<std::uint32_t>(to) + 1;
	std::size_t slot = static_cast<std::size_t>((key * std::uint64_t{0x9e3779b97f4a7c15}) >> at.shift);
	while (at.keys[slot] != 0 && at.keys[slot] != key)
		slot = (slot + 1) & (at.keys.size() - 1);
	at.keys[slot] = key;
	return at.places[slot];
}

// A word that an edge carries already adds nothing: damaged lists can
// repeat one exit thousands of times.
void add_word(std::vector<edge> &edges, edge_index &at, int from, int to, bool dotted, const std::string &words,
              const direction *way)
{
	std::uint32_t &found = edge_at(at, from, to, dotted);
	if (found == 0) {
		edges.push_back({from, to, dotted, {}, 0, {}, {}, {}, 0, false});
		found = static_cast<std::uint32_t>(edges.size());
	}
	edge &e = edges[found - 1];
	if (std::find(e.words.begin(), e.words.end(), words) != e.words.end())
		return;
	e.words.push_back(words);
	e.ways.push_back(way);
	e.width = std::max(e.width, text_width(words, 8));
}

std::vector<edge> gather_edges(const std::vector<place> &places, const std::vector<move> &moves,
                               const std::array<std::string, 256> &words,
                               const std::array<const direction *, 256> &ways)
{
	std::vector<edge> edges;
	std::size_t asked = moves.size();
	for (const place &p : places)
		asked += p.exits.size();
	edge_index at = make_index(asked);
	// Each word's label made once: damaged lists can hold thousands of exits.
	std::array<std::string, 256> labels;
	std::array<bool, 256> made{};
	auto label_of_word = [&](int w) -> const std::string & {
		std::size_t k = static_cast<std::size_t>(w);
		if (!made[k])
			append_word(labels[k], w, words);
		made[k] = true;
		return labels[k];
	};
	for (std::size_t n = 0; n < places.size(); n++)
		for (const exit_item &x : places[n].exits)
			add_word(edges, at, static_cast<int>(n), x.to, false, label_of_word(x.word), ways[x.word]);
	for (const move &m : moves) {
		std::string label = label_of_word(m.verb);
		label += ' ';
		label += label_of_word(m.noun);
		add_word(edges, at, m.from, m.to, true, label, nullptr);
	}
	return edges;
}

// Dotted, so that a move that only an action makes stands apart from the
// exits. Where is the line and label laid out on the grid, if they are.
void emit_edge(map_run &r, const edge &e, const std::string &ports, const edge_path *where)
{
	if (e.arrival) {
		// Its node says it all: the line, grey as the node, only points
		// into the box.
		std::string &line = r.line;
		line = "\tA";
		line += std::to_string(e.from);
		line += '_';
		line += std::to_string(e.to);
		line += " -> L";
		line += std::to_string(e.to);
		line += " [color=gray50, pos=\"";
		line += where->pos;
		line += "\"];\n";
		emit(r, line);
		return;
	}
	std::string &line = r.line;
	line = "\tL";
	line += std::to_string(e.from);
	line += e.stub.empty() ? " -> L" : e.dotted ? " -> M" : " -> S";
	if (!e.stub.empty()) {
		line += std::to_string(e.from);
		line += '_';
	}
	line += std::to_string(e.to);
	if (e.back.empty()) {
		line += " [label=\"";
		line += label_of(e);
		line += '"';
	} else {
		line += " [dir=both, taillabel=\"";
		line += label_of(e);
		line += "\", headlabel=\"";
		for (std::size_t k = 0; k < e.back.size(); k++) {
			if (k > 0)
				line += "\\n";
			line += e.back[k];
		}
		line += '"';
	}
	if (e.dotted)
		line += ", style=dotted";
	line += ports;
	if (where != nullptr) {
		line += ", pos=\"";
		line += where->pos;
		line += e.back.empty() ? "\", lp=\"" : "\", tail_lp=\"";
		line += where->lp;
		line += '"';
		if (!e.back.empty()) {
			line += ", head_lp=\"";
			line += where->head_lp;
			line += '"';
		}
	}
	line += "];\n";
	emit(r, line);
}

std::string inches(int points)
{
	std::string s = std::to_string(points / 72);
	s += '.';
	std::string fraction = std::to_string(points % 72 * 10000 / 72);
	s += std::string(4 - fraction.size(), '0');
	s += fraction;
	return s;
}

// A stub's node, named S<from>_<to>, M<from>_<to> for a move's or
// A<from>_<to> for an arrival's, small and grey, linked as the location it
// names is on a page.
void emit_stub(map_run &r, const edge &e, const edge_path &where)
{
	std::string &line = r.line;
	line = e.arrival ? "\tA" : e.dotted ? "\tM" : "\tS";
	line += std::to_string(e.from);
	line += '_';
	line += std::to_string(e.to);
	line += " [label=\"";
	line += e.stub;
	line += "\", fontsize=8, color=gray50, pos=\"";
	line += std::to_string(where.stub_at.x);
	line += ',';
	line += std::to_string(where.stub_at.y);
	line += "!\", width=";
	line += inches(where.stub_width);
	line += ", height=";
	line += inches(stub_height);
	int named = e.arrival ? e.from : e.to;
	if (named < r.linked) {
		line += ", URL=\"#l";
		line += std::to_string(named);
		line += '"';
	}
	line += "];\n";
	emit(r, line);
}

// A destination that is no location, drawn as a stand-in.
void emit_missing(map_run &r, int n, const std::string &pin)
{
	std::string line = node_start(n);
	line += " [label=\"";
	line += std::to_string(n);
	line += " missing\", style=\"rounded,dashed\", color=gray50, fontcolor=gray40";
	line += pin;
	line += "];\n";
	emit(r, line);
}

// An exit or a move between boxes that are not neighbours is a stub: its
// line would run along the lanes, across other lines, where a stub
// crosses none. A move's stub is dotted, as its line would be.
constexpr int longest_line = 1;

// The stub's node names the exit's words and where it leads, as in
// "UP: 4 Lamp room", the name's first line only; words is its label_of.
std::string stub_label(std::string label, const edge &e, const std::vector<place> &places)
{
	label += ": ";
	if (e.to < static_cast<int>(places.size())) {
		label += places[static_cast<std::size_t>(e.to)].quoted_head;
	} else {
		label += std::to_string(e.to);
		label += " missing";
	}
	return label;
}

// An arrival's node names the exit's words and where it comes from, as
// the captions do: "DOWN from 3 Lighthouse".
std::string arrival_label(std::string label, const edge &e, const std::vector<place> &places)
{
	label += " from ";
	label += places[static_cast<std::size_t>(e.from)].quoted_head;
	return label;
}

// Whether one of an edge's words points from one cell to the other.
bool points_its_way(const edge &e, cell from, cell to)
{
	for (const direction *w : e.ways)
		if (w != nullptr && w->side != nullptr && w->dx == to.x - from.x && w->dy == to.y - from.y)
			return true;
	return false;
}

// Exits between neighbours that both point their way are one line with
// an arrow at each end, the words of the way back at its head.
void join_two_way(std::vector<edge> &edges, const std::array<cell, node_limit> &cells)
{
	// The exit's edge between two locations, plus one, by its ends; asked
	// about each edge's and the way back.
	edge_index exits = make_index(2 * edges.size());
	for (std::size_t k = 0; k < edges.size(); k++)
		if (!edges[k].dotted)
			edge_at(exits, edges[k].from, edges[k].to, false) = static_cast<std::uint32_t>(k + 1);
	std::vector<bool> joined(edges.size());
	for (std::size_t k = 0; k < edges.size(); k++) {
		edge &e = edges[k];
		std::uint32_t back = edge_at(exits, e.to, e.from, false);
		if (e.dotted || joined[k] || e.from == e.to || back == 0 || joined[back - 1])
			continue;
		edge &r = edges[back - 1];
		cell a = cells[static_cast<std::size_t>(e.from)], b = cells[static_cast<std::size_t>(e.to)];
		if (facing_side(a, b) == nullptr || !points_its_way(e, a, b) || !points_its_way(r, b, a))
			continue;
		e.back = r.words;
		e.back_width = r.width;
		joined[back - 1] = true;
	}
	std::size_t kept = 0;
	for (std::size_t k = 0; k < edges.size(); k++)
		if (!joined[k]) {
			if (kept != k)
				edges[kept] = std::move(edges[k]);
			kept++;
		}
	edges.resize(kept);
}

// A level's caption names the exit that leads into it, or out of it, as
// in "UP from 3 Lighthouse"; its node is named after the level's first.
struct caption {
	int node, level;
	std::string text; // raw, escaped where it is written
};

std::string caption_text(const level_caption &c, const passage &l, const std::string &word,
                         const std::vector<place> &places)
{
	int other = c.onward ? l.from : l.to;
	std::string text = word;
	text += c.onward ? " from " : " to ";
	if (other < static_cast<int>(places.size())) {
		text += places[static_cast<std::size_t>(other)].heads[0];
	} else {
		text += std::to_string(other);
		text += " missing";
	}
	return text;
}

// Lays the nodes out by the compass words of the exits and gives each its
// pinned position and size, the exits that would run far, or lead to
// another level, turned to stubs under their boxes. A move that an action
// makes names no direction, but keeps a place that only it reaches near
// where it starts.
std::vector<caption> pin_nodes(const std::vector<place> &places, const std::vector<move> &moves,
                               const std::array<std::string, 256> &words,
                               const std::array<const direction *, 256> &ways, std::array<bool, node_limit> &drawn,
                               std::vector<edge> &edges, std::vector<edge_path> &paths,
                               std::array<cell, node_limit> &cells, std::array<std::string, node_limit> &pins,
                               std::array<node_box, node_limit> &placed, grid_frame &frame)
{
	std::vector<passage> passages;
	std::vector<int> passage_words; // of the exits, which come first
	for (std::size_t n = 0; n < places.size(); n++) {
		drawn[n] = true;
		for (const exit_item &x : places[n].exits) {
			passages.push_back({static_cast<int>(n), x.to, ways[static_cast<std::size_t>(x.word)], false});
			passage_words.push_back(x.word);
		}
	}
	for (const move &m : moves)
		passages.push_back({m.from, m.to, nullptr, true});
	std::array<int, node_limit> levels{};
	std::vector<caption> captions;
	for (const level_caption &c : place_on_grid(drawn, passages, cells, levels)) {
		const passage &l = passages[c.passage];
		drawn[static_cast<std::size_t>(c.node)] = true;
		int w = passage_words[c.passage];
		std::string word = words[static_cast<std::size_t>(w)];
		if (word.empty())
			word = "#" + std::to_string(w);
		captions.push_back({c.node, levels[static_cast<std::size_t>(c.onward ? l.to : l.from)],
		                    caption_text(c, l, word, places)});
	}
	join_two_way(edges, cells);
	struct hung {
		int count, label, node;
	};
	std::array<hung, node_limit> stubs{};
	// Room for the arrivals too: a damaged game can have thousands of stubs.
	edges.reserve(2 * edges.size());
	paths.reserve(edges.capacity());
	for (edge &e : edges) {
		cell a = cells[static_cast<std::size_t>(e.from)], b = cells[static_cast<std::size_t>(e.to)];
		int reach = std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
		int width = 0, stub_width = 0;
		bool apart = levels[static_cast<std::size_t>(e.from)] != levels[static_cast<std::size_t>(e.to)];
		if (reach > longest_line || (apart && !e.dotted)) {
			e.stub = stub_label(label_of(e), e, places);
			width = text_width(label_of(e), 8);
			stub_width = text_width(e.stub, 8) + 10;
			hung &h = stubs[static_cast<std::size_t>(e.from)];
			h = {h.count + 1, std::max(h.label, width + 4), std::max(h.node, stub_width)};
		}
		int lines = e.stub.empty() ? static_cast<int>(e.words.size()) : 1;
		int back = e.back.empty() ? 0 : e.back_width + 4, back_lines = static_cast<int>(e.back.size());
		paths.push_back({e.from,
		                 e.to,
		                 (e.stub.empty() ? e.width : width) + 4,
		                 10 * lines + 2,
		                 stub_width,
		                 {},
		                 0,
		                 back,
		                 10 * back_lines + 2,
		                 {},
		                 {},
		                 {},
		                 false,
		                 false});
	}
	// An exit one way to another level is met at its destination by an
	// arrival; the way back of a two-way one is a stub there already.
	std::vector<bool> exits(256 * 256); // by the ends of an exit's edge
	for (const edge &e : edges)
		if (!e.dotted)
			exits[static_cast<std::size_t>(e.from) * 256 + static_cast<std::size_t>(e.to)] = true;
	for (std::size_t k = 0, leaving = edges.size(); k < leaving; k++) {
		if (edges[k].dotted || edges[k].stub.empty() ||
		    levels[static_cast<std::size_t>(edges[k].from)] == levels[static_cast<std::size_t>(edges[k].to)] ||
		    exits[static_cast<std::size_t>(edges[k].to) * 256 + static_cast<std::size_t>(edges[k].from)])
			continue;
		const edge &e = edges[k];
		edge a{e.from, e.to, e.dotted, e.words, e.width, {}, e.ways, e.back, e.back_width, true};
		a.stub = arrival_label(label_of(e), a, places);
		int stub_width = text_width(a.stub, 8) + 10;
		hung &h = stubs[static_cast<std::size_t>(a.to)];
		h = {h.count + 1, h.label, std::max(h.node, stub_width)};
		paths.push_back({a.to, a.from, 0, 0, stub_width, {}, 0, 0, 0, {}, {}, {}, false, true});
		edges.push_back(std::move(a));
	}
	// The stubs of a box hang clear of the lines to its neighbours.
	std::array<std::vector<const char *>, node_limit> sides;
	for (const edge &e : edges) {
		cell a = cells[static_cast<std::size_t>(e.from)], b = cells[static_cast<std::size_t>(e.to)];
		if (!e.stub.empty() || facing_side(a, b) == nullptr)
			continue;
		sides[static_cast<std::size_t>(e.from)].push_back(facing_side(a, b));
		sides[static_cast<std::size_t>(e.to)].push_back(facing_side(b, a));
	}
	std::array<int, node_limit> hangs{};
	for (std::size_t n = 0; n < node_limit; n++)
		if (stubs[n].count > 0)
			hangs[n] = choose_hang(sides[n]);
	for (edge_path &p : paths)
		p.hang = hangs[static_cast<std::size_t>(p.from)];
	std::array<box_size, node_limit> boxes{}, blocks{};
	for (std::size_t n = 0; n < node_limit; n++) {
		if (n < places.size())
			boxes[n] = estimate_box(places[n].heads, object_lines(places[n]));
		else if (n < byte_nodes && drawn[n])
			boxes[n] = estimate_box({std::to_string(n) + " missing"}, {});
		blocks[n] = with_stubs(boxes[n], stubs[n].count, stubs[n].label, stubs[n].node, hangs[n]);
	}
	for (const caption &c : captions)
		boxes[static_cast<std::size_t>(c.node)] = blocks[static_cast<std::size_t>(c.node)] =
			estimate_box({c.text}, {});
	std::array<cell, node_limit> centres{};
	cell_centres(drawn, cells, blocks, centres, frame);
	for (std::size_t n = 0; n < node_limit; n++) {
		if (!drawn[n])
			continue;
		cell at = centres[n];
		placed[n] = {at.x, at.y, boxes[n].width, boxes[n].height};
		std::string &pin = pins[n];
		pin = ", pos=\"";
		pin += std::to_string(at.x);
		pin += ',';
		pin += std::to_string(at.y);
		pin += "!\", width=";
		pin += inches(boxes[n].width);
		pin += ", height=";
		pin += inches(boxes[n].height);
	}
	return captions;
}

// A level's caption, in italics, without a box.
void emit_caption(map_run &r, const caption &c, const std::string &pin)
{
	std::string line = "\tC";
	line += std::to_string(c.level);
	line += " [label=<<I>";
	append_html_label(line, c.text);
	line += "</I>>, shape=plaintext, fontcolor=gray25";
	line += pin;
	line += "];\n";
	emit(r, line);
}

// An exit or move between neighbouring cells leaves and enters its boxes
// on the sides that face each other, so that it and those the other way
// are drawn apart.
std::string ports(cell from, cell to)
{
	const char *tail = facing_side(from, to), *head = facing_side(to, from);
	if (tail == nullptr)
		return "";
	std::string attributes = ", tailport=";
	attributes += tail;
	attributes += ", headport=";
	attributes += head;
	return attributes;
}

// A sentence that says how few exits the built-in compass words name and
// which words of the game's exits it does not know, or empty when they
// name half or more, or when --compass gave the words.
std::string compass_note(const std::vector<place> &places, const std::array<std::string, 256> &words,
                         const std::array<const direction *, 256> &ways)
{
	constexpr std::size_t words_named = 8;
	int exits = 0, named = 0;
	std::array<bool, 256> listed{};
	std::vector<std::string> unknown;
	std::size_t more = 0;
	for (const place &p : places)
		for (const exit_item &x : p.exits) {
			exits++;
			if (ways[x.word] != nullptr) {
				named++;
				continue;
			}
			if (listed[x.word])
				continue;
			listed[x.word] = true;
			const std::string &w = words[x.word];
			if (unknown.size() < words_named) {
				// Built by appending, where g++ 12's optimizer sees a false overlap in "#" + ...
				std::string name = "#";
				name += std::to_string(x.word);
				unknown.push_back(w.empty() ? name : w);
			} else {
				more++;
			}
		}
	if (compass_given || exits == 0 || 2 * named >= exits)
		return "";
	std::string sentence = "Only " + std::to_string(named) + " of " + std::to_string(exits) +
	                       " exits go by a compass word that morvel knows, so the map shows little of the "
	                       "game's geography; name the game's own words (";
	for (std::size_t k = 0; k < unknown.size(); k++) {
		if (k > 0)
			sentence += ", ";
		sentence += unknown[k];
	}
	if (more > 0)
		sentence += " and " + std::to_string(more) + " more";
	sentence += ") with --compass WORD=DIR,...";
	return sentence;
}

}

void draw_map(fault_log &faults, std::string *into, int linked_locations, std::string *note, std::vector<map_box> *laid)
{
	map_run r{into, linked_locations, faults};
	std::array<std::string, 256> words;
	std::array<const direction *, 256> ways;
	read_words(r, words, ways);
	int count = 0;
	if (!fetch_count(table_locations, count))
		note_fault(r.faults, tables[table_locations].key);
	std::vector<place> places(static_cast<std::size_t>(count));
	std::vector<std::string> names = read_names(r, table_locations, count, r.linked);
	for (int n = 0; n < count; n++)
		places[static_cast<std::size_t>(n)].name = names[static_cast<std::size_t>(n)];
	read_exits(r, places);
	read_objects(r, places);
	for (int n = 0; n < count; n++) {
		place &p = places[static_cast<std::size_t>(n)];
		p.heads = head_lines(n, p);
		append_quoted(p.quoted_head, p.heads[0]);
	}
	std::vector<move> moves = read_moves(r);

	// A destination past the last location is still drawn, as a stand-in.
	std::array<bool, 256> missing{};
	for (const place &p : places)
		for (const exit_item &x : p.exits)
			if (x.to >= count)
				missing[static_cast<std::size_t>(x.to)] = true;
	for (const move &m : moves)
		for (int end : {m.from, m.to})
			if (end >= count)
				missing[static_cast<std::size_t>(end)] = true;
	std::array<cell, node_limit> cells{};
	std::array<std::string, node_limit> pins;
	std::array<node_box, node_limit> boxes{};
	grid_frame frame{};
	std::vector<edge> edges = gather_edges(places, moves, words, ways);
	std::vector<edge_path> paths;
	std::array<bool, node_limit> drawn{};
	std::copy(missing.begin(), missing.end(), drawn.begin());
	std::vector<caption> captions =
		pin_nodes(places, moves, words, ways, drawn, edges, paths, cells, pins, boxes, frame);
	route_edges(drawn, cells, boxes, frame, paths);
	if (laid != nullptr) {
		laid->clear();
		for (std::size_t n = 0; n < byte_nodes; n++)
			if (drawn[n]) {
				const node_box &b = boxes[n];
				std::string head =
					n < places.size() ? places[n].heads[0] : std::to_string(n) + " missing";
				laid->push_back({static_cast<int>(n), b.x, b.y, b.width, b.height, head});
			}
	}

	emit(r, gridded);
	std::string said = compass_note(places, words, ways);
	if (!said.empty()) {
		// The comment is one line: a control character is shown, not kept.
		std::string comment = "\t// ";
		append_quoted(comment, said);
		comment += '\n';
		emit(r, comment);
	}
	if (note != nullptr)
		*note = said;
	emit(r, styles);
	for (int n = 0; n < count; n++)
		emit_location(r, n, places[static_cast<std::size_t>(n)], pins[static_cast<std::size_t>(n)]);
	for (int n = count; n < 256; n++)
		if (missing[static_cast<std::size_t>(n)])
			emit_missing(r, n, pins[static_cast<std::size_t>(n)]);
	for (const caption &c : captions)
		emit_caption(r, c, pins[static_cast<std::size_t>(c.node)]);
	for (std::size_t k = 0; k < edges.size(); k++)
		if (!edges[k].stub.empty())
			emit_stub(r, edges[k], paths[k]);
	for (std::size_t k = 0; k < edges.size(); k++) {
		const edge &e = edges[k];
		emit_edge(r, e,
		          paths[k].facing ? ports(cells[static_cast<std::size_t>(e.from)],
		                                  cells[static_cast<std::size_t>(e.to)])
		                          : "",
		          &paths[k]);
	}
	emit(r, "}\n");
}

int export_map(const char *path)
{
	return run_view(path, [](const char *, fault_log &faults) { draw_map(faults, nullptr, 0); });
}
