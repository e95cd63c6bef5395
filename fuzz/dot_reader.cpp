#include "dot_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A reader of the DOT subset the map writes, kept apart from the map's own
// code: one digraph of statements ended by ';', ids as names, numerals,
// quoted strings or HTML-like labels, and every edge's ends declared as
// nodes. It is stricter than dot where the map promises more: a quoted
// string escapes only '"', '\\' and the line break "\n" (which no word
// holds, a control character being shown as ^A), no id holds a control
// character, an HTML label's tags nest and its entities are named, all
// text is UTF-8.
// Every graph is laid out on the grid, for Graphviz's nop2, so that dot
// routes nothing: it pins every node, each on a point of its own, gives
// every edge its line and label's place, and an edge with ports leaves its
// tail by the side that faces its head. A two-way line (dir=both) has
// its words at its ends, a stub's node is named S<from>_<to>.
namespace dot {

bool utf8(const std::string &s)
{
	for (std::size_t i = 0; i < s.size();) {
		unsigned char c = static_cast<unsigned char>(s[i]);
		std::size_t more = c < 0x80             ? 0
		                   : (c & 0xe0) == 0xc0 ? 1
		                   : (c & 0xf0) == 0xe0 ? 2
		                   : (c & 0xf8) == 0xf0 ? 3
		                                        : 9;
		if (more == 9 || (more == 1 && c < 0xc2) || more >= s.size() - i)
			return false;
		for (std::size_t k = 1; k <= more; k++)
			if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80)
				return false;
		i += more + 1;
	}
	return true;
}

namespace {

// A statement's few attributes, in the order given, a key given again
// taking the place of the first.
using attribute_list = std::vector<std::pair<std::string, std::string>>;

const std::string *find(const attribute_list &a, const char *key)
{
	for (const auto &[k, value] : a)
		if (k == key)
			return &value;
	return nullptr;
}

void set(attribute_list &a, std::string key, std::string value)
{
	for (auto &[k, v] : a)
		if (k == key) {
			v = std::move(value);
			return;
		}
	a.emplace_back(std::move(key), std::move(value));
}

struct edge {
	std::string tail, head;
	attribute_list attributes;
};

struct reader {
	const std::string &s;
	std::size_t at;
	std::set<std::string> nodes, ends;
	attribute_list graph;
	std::unordered_map<std::string, attribute_list> node_attributes;
	std::vector<edge> edges;
};

bool is_control(unsigned char c)
{
	return c < 32 || c == 127;
}

// A comment runs from "//" to the end of its line.
void skip_blanks(reader &r)
{
	for (;;) {
		while (r.at < r.s.size() && (r.s[r.at] == ' ' || r.s[r.at] == '\t' || r.s[r.at] == '\n'))
			r.at++;
		if (r.s.compare(r.at, 2, "//") != 0)
			return;
		r.at = std::min(r.s.find('\n', r.at), r.s.size());
	}
}

bool name_char(char c, bool first)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (!first && c >= '0' && c <= '9');
}

bool quoted(reader &r, std::string &id)
{
	for (r.at++; r.at < r.s.size(); r.at++) {
		char c = r.s[r.at];
		if (c == '"') {
			r.at++;
			return true;
		}
		if (is_control(static_cast<unsigned char>(c)))
			return false;
		if (c == '\\' && (++r.at == r.s.size() || (r.s[r.at] != '"' && r.s[r.at] != '\\' && r.s[r.at] != 'n')))
			return false;
		id.push_back(c == '\\' && r.s[r.at] == 'n' ? '\n' : r.s[r.at]);
	}
	return false;
}

// The text between an HTML label's outer brackets: tags that nest, named
// or numbered entities, and no bare bracket or ampersand: not even ']',
// which dot refuses when it stands alone between two tags.
bool html_body(const std::string &body)
{
	std::vector<std::string> open;
	for (std::size_t i = 0; i < body.size(); i++) {
		char c = body[i];
		if (is_control(static_cast<unsigned char>(c)) || c == '>' || c == ']')
			return false;
		if (c == '&') {
			std::size_t end = body.find(';', i);
			if (end == std::string::npos || end == i + 1)
				return false;
			std::string entity = body.substr(i + 1, end - i - 1);
			for (std::size_t k = 0; k < entity.size(); k++)
				if (!name_char(entity[k], false) && !(k == 0 && entity[k] == '#'))
					return false;
			i = end;
		} else if (c == '<') {
			std::size_t end = body.find('>', i);
			if (end == std::string::npos)
				return false;
			std::string tag = body.substr(i + 1, end - i - 1);
			bool closing = tag.starts_with("/"), empty = tag.ends_with("/");
			std::size_t from = closing ? 1 : 0, length = 0;
			while (from + length < tag.size() && name_char(tag[from + length], length == 0))
				length++;
			std::string tag_name = tag.substr(from, length);
			if (tag_name.empty() || (closing && empty) || std::count(tag.begin(), tag.end(), '"') % 2 != 0)
				return false;
			if (closing) {
				if (open.empty() || open.back() != tag_name)
					return false;
				open.pop_back();
			} else if (!empty) {
				open.push_back(tag_name);
			}
			i = end;
		}
	}
	return open.empty();
}

bool html(reader &r, std::string &id)
{
	std::size_t start = r.at, depth = 0;
	for (; r.at < r.s.size(); r.at++) {
		if (r.s[r.at] == '<')
			depth++;
		else if (r.s[r.at] == '>' && --depth == 0)
			break;
	}
	if (r.at == r.s.size())
		return false;
	id = r.s.substr(start + 1, r.at - start - 1);
	r.at++;
	return html_body(id);
}

// A name, a numeral, a quoted string or an HTML label; a name comes back
// as itself, so that the keywords can be told apart.
bool read_id(reader &r, std::string &id, bool &is_name)
{
	skip_blanks(r);
	id.clear();
	is_name = false;
	if (r.at == r.s.size())
		return false;
	char c = r.s[r.at];
	if (c == '"')
		return quoted(r, id);
	if (c == '<')
		return html(r, id);
	if ((c >= '0' && c <= '9') || c == '.') {
		bool point = false;
		while (r.at < r.s.size() && ((r.s[r.at] >= '0' && r.s[r.at] <= '9') || (r.s[r.at] == '.' && !point))) {
			point = point || r.s[r.at] == '.';
			id.push_back(r.s[r.at++]);
		}
		return id != ".";
	}
	while (r.at < r.s.size() && name_char(r.s[r.at], id.empty()))
		id.push_back(r.s[r.at++]);
	is_name = true;
	return !id.empty();
}

bool take(reader &r, const char *token)
{
	skip_blanks(r);
	std::size_t n = std::strlen(token);
	if (r.s.compare(r.at, n, token) != 0)
		return false;
	r.at += n;
	return true;
}

bool attributes(reader &r, attribute_list &into)
{
	std::string key, value;
	bool is_name;
	if (!take(r, "["))
		return false;
	while (!take(r, "]")) {
		if (!read_id(r, key, is_name) || !take(r, "=") || !read_id(r, value, is_name))
			return false;
		set(into, std::move(key), std::move(value));
		take(r, ",");
	}
	return true;
}

bool statement(reader &r, const std::string &first, bool is_name)
{
	attribute_list defaults;
	if (is_name && (first == "graph" || first == "node" || first == "edge"))
		return attributes(r, first == "graph" ? r.graph : defaults) && take(r, ";");
	std::vector<std::string> chain{first};
	std::string id;
	while (take(r, "->")) {
		if (!read_id(r, id, is_name))
			return false;
		chain.push_back(id);
	}
	attribute_list given;
	skip_blanks(r);
	if (r.at < r.s.size() && r.s[r.at] == '[' && !attributes(r, given))
		return false;
	if (chain.size() == 1) {
		r.nodes.insert(first);
		attribute_list &kept = r.node_attributes[first];
		if (kept.empty())
			kept = std::move(given);
		else
			for (auto &[key, value] : given)
				set(kept, std::move(key), std::move(value));
		return take(r, ";");
	}
	for (std::size_t k = 0; k + 1 < chain.size(); k++) {
		r.ends.insert(chain[k]);
		r.ends.insert(chain[k + 1]);
		r.edges.push_back({chain[k], chain[k + 1], k + 2 == chain.size() ? std::move(given) : given});
	}
	return take(r, ";");
}

// A pinned position in whole points, "X,Y!".
bool read_pos(const std::string &text, std::pair<long, long> &at)
{
	std::size_t i = 0;
	auto number = [&](long &value) {
		bool minus = i < text.size() && text[i] == '-';
		std::size_t from = i += minus ? 1 : 0;
		value = 0;
		while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - from < 9)
			value = value * 10 + (text[i++] - '0');
		value = minus ? -value : value;
		return i > from;
	};
	if (!number(at.first) || i == text.size() || text[i++] != ',' || !number(at.second))
		return false;
	return text.substr(i) == "!";
}

struct side {
	const char *name;
	int dx, dy;
};

constexpr side sides[] = {
	{"n", 0, 1},  {"ne", 1, 1},   {"e", 1, 0},  {"se", 1, -1},
	{"s", 0, -1}, {"sw", -1, -1}, {"w", -1, 0}, {"nw", -1, 1},
};

const side *find_side(const attribute_list &a, const char *key)
{
	if (const std::string *found = find(a, key))
		for (const side &s : sides)
			if (*found == s.name)
				return &s;
	return nullptr;
}

bool digits(std::string_view s)
{
	return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An arrival, the stub A<from>_<to> that meets a one-way up or down at its
// destination L<to>, is joined to it by a line without a label.
bool arrival(const edge &e)
{
	std::size_t bar = e.tail.find('_');
	return e.tail.starts_with("A") && bar != std::string::npos &&
	       digits(std::string_view(e.tail).substr(1, bar - 1)) &&
	       digits(std::string_view(e.tail).substr(bar + 1)) && e.head == "L" + e.tail.substr(bar + 1);
}

int sign(long v)
{
	return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// The graph is laid out for nop2 and every node has a position of its
// own; ports come in pairs that face each other.
bool placed(const reader &r)
{
	const std::string *layout = find(r.graph, "layout");
	bool pinned = layout != nullptr;
	if (!pinned || *layout != "nop2")
		return false;
	std::unordered_map<std::string, std::pair<long, long>> at;
	std::set<std::pair<long, long>> taken;
	for (const std::string &n : r.nodes) {
		auto found = r.node_attributes.find(n);
		const std::string *pos = found == r.node_attributes.end() ? nullptr : find(found->second, "pos");
		if (pos == nullptr || !read_pos(*pos, at[n]) || !taken.insert(at[n]).second)
			return false;
	}
	for (const edge &e : r.edges) {
		// A two-way line has a label at each end; every other, one.
		auto has = [&e](const char *key) { return find(e.attributes, key) != nullptr; };
		const std::string *dir = find(e.attributes, "dir");
		bool two_way = dir != nullptr && *dir == "both";
		bool labelled = two_way ? has("taillabel") && has("headlabel") && has("tail_lp") && has("head_lp") &&
		                                  !has("label")
		                        : has("label") && has("lp");
		if (!has("pos") || !(labelled || arrival(e)))
			return false;
		bool ported = has("tailport") || has("headport");
		if (!ported)
			continue;
		const side *out = find_side(e.attributes, "tailport"), *in = find_side(e.attributes, "headport");
		if (!pinned || out == nullptr || in == nullptr || in->dx != -out->dx || in->dy != -out->dy)
			return false;
		const std::pair<long, long> &from = at.at(e.tail), &to = at.at(e.head);
		if (sign(to.first - from.first) != out->dx || sign(to.second - from.second) != out->dy)
			return false;
	}
	return true;
}

}

}

bool dot_parses(const std::string &text)
{
	dot::reader r{text, 0, {}, {}, {}, {}, {}};
	std::string id;
	bool is_name;
	if (!dot::utf8(text) || !dot::read_id(r, id, is_name) || id != "digraph" || !dot::read_id(r, id, is_name) ||
	    !dot::take(r, "{"))
		return false;
	while (!dot::take(r, "}"))
		if (!dot::read_id(r, id, is_name) || !dot::statement(r, id, is_name))
			return false;
	dot::skip_blanks(r);
	if (r.at != text.size())
		return false;
	for (const std::string &end : r.ends)
		if (r.nodes.count(end) == 0)
			return false;
	return dot::placed(r);
}
