// The fuzz target: the whole program, in process, on one database per
// input (seed.h gives the input's form). A run that ends with a failure is
// an expected outcome. Besides what the sanitizers and libFuzzer catch
// (faults, undefined operations, leaks, slow runs, memory), a finding is a
// run whose ending breaks the program's promise: status 0 after the banner
// and "Done.", or status 1 after exactly one failure message.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../src/game/game_source.h"
#include "../src/game/place.h"
#include "../src/export/reader.h"
#include "../src/image/image.h"
#include "../src/listing/listing.h"
#include "../src/listing/titles.h"
#include "../src/lsp/lsp.h"
#include "../src/writer/output.h"
#include "run_ended.h"
#include "seed.h"

int morvel_main(int argc, char **argv);

namespace {

// A listing of a 64 KiB image can rightly run to gigabytes (thousands of
// entries sharing one long list). Past this bound the sink refuses, as a
// full disk would, so the run ends with "Cannot write listing".
constexpr std::size_t output_bound = std::size_t{1} << 20;

// Where the run's standard output and standard error go instead.
struct sink {
	std::size_t limit;        // 0: takes everything
	bool keep;                // keeps the text, not only its length
	std::size_t written = 0;
	bool refused = false;
	std::string text;
};

ssize_t sink_write(void *cookie, const char *bytes, std::size_t size)
{
	sink &s = *static_cast<sink *>(cookie);
	// A refusal is told by writing nothing: a negative count, which a
	// cookie's write must never return, can pass for success in stdio,
	// and the run would then go on listing into nothing.
	if (s.limit != 0 && s.written + size > s.limit) {
		s.refused = true;
		errno = EFBIG;
		return 0;
	}
	s.written += size;
	if (s.keep)
		s.text.append(bytes, size);
	return static_cast<ssize_t>(size);
}

std::FILE *open_sink(sink &s)
{
	cookie_io_functions_t io{};
	io.write = sink_write;
	std::FILE *stream = fopencookie(&s, "w", io);
	if (stream == nullptr)
		std::abort();
	return stream;
}

// The input file lives in memory and is opened by its /proc name, the way
// the program opens any path.
int input_fd = -1;
char input_path[64];

builder::Bytes input_file;     // what the input path holds

void write_input(const builder::Bytes &file)
{
	input_file = file;
	std::size_t done = 0;
	while (done < file.size()) {
		ssize_t n = pwrite(input_fd, file.data() + done, file.size() - done, static_cast<off_t>(done));
		if (n <= 0)
			std::abort();
		done += static_cast<std::size_t>(n);
	}
	if (ftruncate(input_fd, static_cast<off_t>(file.size())) != 0)
		std::abort();
}

// For a piped run the memory file's descriptor is taken over by a pipe
// holding the file, so that the path, and with it the banner, stays the
// same. False when the file does not fit in the pipe.
int saved_input_fd = -1;

bool pipe_input(const builder::Bytes &file)
{
	int ends[2];
	if (pipe(ends) != 0)
		std::abort();
	bool fits = fcntl(ends[1], F_SETPIPE_SZ, 1 << 20) >= static_cast<int>(file.size());
	for (std::size_t done = 0; fits && done < file.size();) {
		ssize_t n = write(ends[1], file.data() + done, file.size() - done);
		if (n <= 0)
			std::abort();
		done += static_cast<std::size_t>(n);
	}
	close(ends[1]);
	if (fits && dup2(ends[0], input_fd) < 0)
		std::abort();
	close(ends[0]);
	return fits;
}

void unpipe_input()
{
	if (dup2(saved_input_fd, input_fd) < 0)
		std::abort();
}

// Everything a run sets up and would leave to the end of the process.
void release_run()
{
	if (fp != nullptr)
		std::fclose(fp);
	fp = nullptr;
	std::free(stream_bytes);
	stream_bytes = nullptr;
	stream_size = 0;
	std::free(const_cast<std::uint8_t *>(buffer));
	buffer = nullptr;
	buffer_size = 0;
	inverse_video = 0;
	offset_header = 0;
	offset_data = 0;
	screen_width = 0;
	bit_order = 0;
	for (voc_entry &e : Voc)
		e = voc_entry{};
	faults.clear();
}

constexpr const char *early_failures[] = {
	"No input file", "Unable to load file", "Cannot read block in file",
	"Invalid ADVENTUREWRITER file", "Out of memory",
};

std::string banner(int width)
{
	return banner_text(input_path, width);
}

// Failures before the banner leave standard output empty; after it, the
// only failures are a read outside the image and a refused write. A width
// of 0 accepts either variant's banner.
bool ended_as_promised(int status, const sink &out, bool refused, const std::string &err, int width)
{
	auto after_banner = [&](const std::string &tail) {
		return (width != 40 && err == banner(80) + tail) || (width != 80 && err == banner(40) + tail);
	};
	if (status == 0)
		return !refused && after_banner("Done.\n");
	if (status != 1)
		return false;
	for (const char *message : early_failures)
		if (err == std::string(message) + "\n")
			return out.written == 0;
	// A fault met while the rest of the listing waited in the buffer is
	// the first failure, even when writing that rest is then refused.
	if (refused)
		return after_banner("Cannot write listing\n") || after_banner("Out-of-range pointer offset\n");
	return after_banner("Out-of-range pointer offset\n");
}

// A view writes nothing to standard error but one line per table it could
// not read to its end; its standard output must parse in its own format.
bool view_ended_as_promised(int status, const sink &out, bool refused, const std::string &err,
                            bool (*parses)(const std::string &))
{
	for (const char *message : early_failures)
		if (err == std::string(message) + "\n")
			return status == 1 && out.written == 0;
	if (refused)
		return status == 1 && err.ends_with("Cannot write listing\n");
	std::size_t at = 0;
	while (at < err.size()) {
		std::size_t end = err.find('\n', at);
		if (end == std::string::npos || !err.substr(at, end - at).starts_with("Out-of-range pointer offset in "))
			return false;
		at = end + 1;
	}
	return status == (err.empty() ? 0 : 1) && parses(out.text);
}

// What each view's output must be, checked by a parser of its own format.
bool json_parses(const std::string &text)
{
	return nlohmann::json::accept(text);
}

// A reader of the DOT subset the map writes, kept apart from the map's own
// code: one digraph of statements ended by ';', ids as names, numerals,
// quoted strings or HTML-like labels, and every edge's ends declared as
// nodes. It is stricter than dot where the map promises more: a quoted
// string escapes only '"', '\\' and the line break "\n" (which no word
// holds, a control character being shown as '?'), no id holds a control
// character, an HTML label's tags nest and its entities are named, all
// text is UTF-8.
// A graph laid out on the grid, for Graphviz's nop2, pins every node, each
// on a point of its own, gives every edge its line and label's place, and
// an edge with ports leaves its tail by the side that faces its head; it
// is laid out so exactly when an exit goes by one of the compass points.
namespace dot {

// The compass the map was drawn with: the built-in words of the eight
// points, or those a run gave with --compass (of which only these pairs).
const std::set<std::string> builtin_points = {"N", "NORT", "NE", "E", "EAST", "SE", "S", "SOUT", "SW", "W", "WEST", "NW"};
const char given_compass[] = "SOUT=N,NORT=S,UP=E,DOWN=NW,WEST=UP,N=DOWN,*END=SE";
const std::set<std::string> given_points = {"SOUT", "NORT", "UP", "DOWN", "*END"};
const std::set<std::string> *points = &builtin_points;

using attribute_list = std::map<std::string, std::string>;

struct edge {
	std::string tail, head;
	attribute_list attributes;
};

struct reader {
	const std::string &s;
	std::size_t at;
	std::set<std::string> nodes, ends;
	attribute_list graph;
	std::map<std::string, attribute_list> node_attributes;
	std::vector<edge> edges;
};

bool is_control(unsigned char c)
{
	return c < 32 || c == 127;
}

bool utf8(const std::string &s)
{
	for (std::size_t i = 0; i < s.size();) {
		unsigned char c = static_cast<unsigned char>(s[i]);
		std::size_t more = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : 9;
		if (more == 9 || (more == 1 && c < 0xc2) || more >= s.size() - i)
			return false;
		for (std::size_t k = 1; k <= more; k++)
			if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80)
				return false;
		i += more + 1;
	}
	return true;
}

void skip_blanks(reader &r)
{
	while (r.at < r.s.size() && (r.s[r.at] == ' ' || r.s[r.at] == '\t' || r.s[r.at] == '\n'))
		r.at++;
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
		into[key] = value;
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
		for (const auto &[key, value] : given)
			r.node_attributes[first][key] = value;
	}
	for (std::size_t k = 0; k + 1 < chain.size(); k++) {
		r.ends.insert(chain[k]);
		r.ends.insert(chain[k + 1]);
		r.edges.push_back({chain[k], chain[k + 1], given});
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
	{"n", 0, 1}, {"ne", 1, 1}, {"e", 1, 0}, {"se", 1, -1}, {"s", 0, -1}, {"sw", -1, -1}, {"w", -1, 0}, {"nw", -1, 1},
};

const side *find_side(const attribute_list &a, const char *key)
{
	auto found = a.find(key);
	if (found != a.end())
		for (const side &s : sides)
			if (found->second == s.name)
				return &s;
	return nullptr;
}

int sign(long v)
{
	return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Either no node has a position, or the graph is laid out for nop2 and
// every node has one of its own; ports come in pairs that face each other.
bool placed(const reader &r)
{
	auto layout = r.graph.find("layout");
	bool pinned = layout != r.graph.end();
	if (pinned && layout->second != "nop2")
		return false;
	std::map<std::string, std::pair<long, long>> at;
	std::set<std::pair<long, long>> taken;
	for (const std::string &n : r.nodes) {
		auto found = r.node_attributes.find(n);
		bool has_pos = found != r.node_attributes.end() && found->second.count("pos") != 0;
		if (has_pos != pinned)
			return false;
		if (pinned && (!read_pos(found->second.at("pos"), at[n]) || !taken.insert(at[n]).second))
			return false;
	}
	bool by_a_point = false;
	for (const edge &e : r.edges) {
		auto label = e.attributes.find("label");
		if (e.attributes.count("style") != 0 || label == e.attributes.end())
			continue;
		// The words of one edge stand a line each; the map trims a word's
		// trailing blanks, and reads it as a direction without its leading ones.
		std::string words = label->second + "\n";
		for (std::size_t at = 0, end; (end = words.find('\n', at)) != std::string::npos; at = end + 1) {
			std::size_t first = words.find_first_not_of(' ', at);
			by_a_point = by_a_point || (first < end && points->count(words.substr(first, end - first)) != 0);
		}
	}
	if (by_a_point != pinned)
		return false;
	for (const edge &e : r.edges) {
		if (pinned && (e.attributes.count("pos") == 0 || e.attributes.count("lp") == 0))
			return false;
		bool ported = e.attributes.count("tailport") != 0 || e.attributes.count("headport") != 0;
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

// A reader of the markup the page writes, kept apart from the page's own
// code and stricter than a browser: UTF-8 throughout; elements that nest
// and close, void ones (meta) never closed; lower-case names; every
// attribute quoted, its value free of '<' and of raw quotes; text free
// of '<' and '>' but in the one style element; entities named or
// numbered; no control character but tab and newline; no script element
// and no attribute that runs script or loads anything; ids unique and
// every "#" link pointing at one of them.
namespace html {

const std::set<std::string> void_elements = {"meta", "br"};

bool entity_at(const std::string &s, std::size_t &i)
{
	std::size_t end = s.find(';', i);
	if (end == std::string::npos || end == i + 1 || end - i > 10)
		return false;
	for (std::size_t k = i + 1; k < end; k++) {
		char c = s[k];
		bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'), digit = c >= '0' && c <= '9';
		if (!letter && !digit && !(k == i + 1 && c == '#'))
			return false;
	}
	i = end;
	return true;
}

bool plain_text(const std::string &s, std::size_t from, std::size_t to)
{
	for (std::size_t i = from; i < to; i++) {
		unsigned char c = static_cast<unsigned char>(s[i]);
		if (c == '>' || (c < 32 && c != '\n' && c != '\t') || c == 127)
			return false;
		if (c == '&' && !entity_at(s, i))
			return false;
	}
	return true;
}

struct tag {
	std::string name;
	bool closing = false;
	std::vector<std::pair<std::string, std::string>> attributes;
};

bool name_char(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

// The tag from '<' at i to its '>', after which i stands.
bool read_tag(const std::string &s, std::size_t &i, tag &t)
{
	i++;
	if (i < s.size() && s[i] == '/') {
		t.closing = true;
		i++;
	}
	while (i < s.size() && name_char(s[i]))
		t.name.push_back(s[i++]);
	if (t.name.empty())
		return false;
	for (;;) {
		if (i >= s.size())
			return false;
		if (s[i] == '>') {
			i++;
			return true;
		}
		if (s[i] != ' ' || t.closing)
			return false;
		i++;
		std::string key;
		while (i < s.size() && name_char(s[i]))
			key.push_back(s[i++]);
		if (key.empty() || s.compare(i, 2, "=\"") != 0)
			return false;
		std::size_t end = s.find('"', i + 2);
		if (end == std::string::npos)
			return false;
		std::string value = s.substr(i + 2, end - i - 2);
		if (value.find('<') != std::string::npos || !plain_text(s, i + 2, end))
			return false;
		t.attributes.push_back({key, value});
		i = end + 1;
	}
}

bool safe_attribute(const std::string &key, const std::string &value)
{
	if (key.starts_with("on") || key == "src" || key == "srcset" || key == "action" || key == "style")
		return false;
	return key != "href" || value.starts_with("#");
}

}

bool html_parses(const std::string &text)
{
	const std::string doctype = "<!DOCTYPE html>\n";
	if (!dot::utf8(text) || !text.starts_with(doctype))
		return false;
	std::vector<std::string> open;
	std::set<std::string> ids, links;
	bool in_style = false;
	std::size_t i = doctype.size(), styles = 0;
	while (i < text.size()) {
		std::size_t next = text.find('<', i);
		if (next == std::string::npos)
			next = text.size();
		if (!in_style && !html::plain_text(text, i, next))
			return false;
		i = next;
		if (i == text.size())
			break;
		html::tag t;
		if (!html::read_tag(text, i, t))
			return false;
		if (in_style && (t.name != "style" || !t.closing))
			return false;
		if (t.name == "script")
			return false;
		for (const auto &[key, value] : t.attributes) {
			if (!html::safe_attribute(key, value))
				return false;
			if (key == "id" && !ids.insert(value).second)
				return false;
			if (key == "href")
				links.insert(value.substr(1));
		}
		if (t.closing) {
			if (open.empty() || open.back() != t.name)
				return false;
			open.pop_back();
			in_style = false;
		} else if (html::void_elements.count(t.name) == 0) {
			open.push_back(t.name);
			if (t.name == "style") {
				in_style = true;
				if (++styles > 1)
					return false;
			}
		}
	}
	if (!open.empty())
		return false;
	for (const std::string &l : links)
		if (ids.count(l) == 0)
			return false;
	return true;
}

// What each view's run must end as: its option, and the check of its
// ending and its standard output. By the input's view bits; a row without
// an option is the listing.
struct view_row {
	const char *option;
	bool (*promised)(int status, const sink &out, bool refused, const std::string &err);
};

bool json_promised(int status, const sink &out, bool refused, const std::string &err)
{
	return view_ended_as_promised(status, out, refused, err, json_parses);
}

bool map_promised(int status, const sink &out, bool refused, const std::string &err)
{
	return view_ended_as_promised(status, out, refused, err, dot_parses);
}

bool html_promised(int status, const sink &out, bool refused, const std::string &err)
{
	return view_ended_as_promised(status, out, refused, err, html_parses);
}

// The checker's findings: lines "FILE:TABLE:ITEM: what is wrong", FILE as
// the banner shows the input, TABLE a key of the JSON document, ITEM a
// number or, in colors, a colour's key. Findings give status 1 even when
// standard error is empty.
bool finding_line(const std::string &line)
{
	static const std::set<std::string> keys = [] {
		std::set<std::string> all;
		for (const table_row &t : tables)
			all.insert(t.key);
		return all;
	}();
	static const std::set<std::string> colour_keys = {"text", "screen", "border"};
	std::string file = last_component(input_path);
	if (!line.starts_with(file + ":"))
		return false;
	std::size_t table_end = line.find(':', file.size() + 1);
	if (table_end == std::string::npos)
		return false;
	std::string table = line.substr(file.size() + 1, table_end - file.size() - 1);
	std::size_t item_end = line.find(": ", table_end + 1);
	if (keys.count(table) == 0 || item_end == std::string::npos || item_end + 2 == line.size())
		return false;
	std::string item = line.substr(table_end + 1, item_end - table_end - 1);
	if (table == "colors")
		return colour_keys.count(item) == 1;
	return !item.empty() && item.size() <= 10 &&
	       std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool findings_parse(const std::string &text)
{
	std::size_t at = 0;
	while (at < text.size()) {
		std::size_t end = text.find('\n', at);
		if (end == std::string::npos || !finding_line(text.substr(at, end - at)))
			return false;
		at = end + 1;
	}
	return true;
}

// Each fault told on standard error is also a finding.
std::size_t count_of(const std::string &text, const std::string &part)
{
	std::size_t n = 0;
	for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		n++;
	return n;
}

// A text shown on a terminal as it stands: valid UTF-8 without a control
// character, C1 (U+0080 to U+009F) included.
bool shows_safely(std::string_view text)
{
	for (std::size_t k = 0; k < text.size();) {
		unsigned c = static_cast<unsigned char>(text[k]);
		std::size_t length = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3
		                   : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
		if (length == 0 || k + length > text.size() || c < 0x20 || c == 0x7f)
			return false;
		for (std::size_t j = 1; j < length; j++)
			if ((static_cast<unsigned char>(text[k + j]) & 0xc0) != 0x80)
				return false;
		if (c == 0xc2 && static_cast<unsigned char>(text[k + 1]) < 0xa0)
			return false;
		k += length;
	}
	return true;
}

// A finding of a source: "PATH:LINE:COLUMN: TEXT", both numbers from 1.
bool source_finding_line(const std::string &line)
{
	std::string head = std::string(input_path) + ":";
	if (!line.starts_with(head))
		return false;
	std::size_t at = head.size();
	for (int k = 0; k < 2; k++) {
		std::size_t end = line.find(':', at);
		if (end == std::string::npos || end == at || end - at > 10 || line[at] == '0' ||
		    !std::all_of(line.begin() + static_cast<std::ptrdiff_t>(at), line.begin() + static_cast<std::ptrdiff_t>(end),
		                 [](char c) { return c >= '0' && c <= '9'; }))
			return false;
		at = end + 1;
	}
	return line.size() > at + 1 && line[at] == ' ' && shows_safely(std::string_view(line).substr(at + 1));
}

// The check of a source: only findings on standard output, status 0 only
// without any.
bool source_check_promised(int status, const sink &out, bool refused, const std::string &err)
{
	if (refused)
		return status == 1 && err.ends_with("Cannot write listing\n");
	std::size_t at = 0;
	while (at < out.text.size()) {
		std::size_t end = out.text.find('\n', at);
		if (end == std::string::npos || !source_finding_line(out.text.substr(at, end - at)))
			return false;
		at = end + 1;
	}
	return err.empty() && status == (out.text.empty() ? 0 : 1);
}

bool check_promised(int status, const sink &out, bool refused, const std::string &err)
{
	// A file without a NUL byte is read as a source.
	if (std::find(input_file.begin(), input_file.end(), 0) == input_file.end() &&
	    source_check_promised(status, out, refused, err))
		return true;
	bool found = !out.text.empty();
	if (status == 1 && found && err.empty() && !refused)
		return findings_parse(out.text);
	if (!view_ended_as_promised(status, out, refused, err, findings_parse) || (status == 0 && found))
		return false;
	return refused || count_of(out.text, ": Out-of-range pointer offset at image offset ") ==
	                  count_of(err, "Out-of-range pointer offset in ");
}

bool source_promised(int status, const sink &out, bool refused, const std::string &err);

constexpr view_row view_rows[seed::view_count] = {
	{nullptr,    nullptr},         // listing
	{"--json",   json_promised},
	{"--map",    map_promised},
	{nullptr,    nullptr},         // the json and map bits together: listed, as older seeds have it
	{"--source", source_promised},
	{"--check",  check_promised},
	{"--html",   html_promised},   // without the map: dot is far too slow for a fuzzer
	{nullptr,    nullptr},         // the parser on its own: no run of the program
};

// The program's own main, renamed in this build; a failure unwinds to here.
int run(const view_row &how, bool with_inverse)
{
	static char name[] = "morvel", inverse[] = "-i", compass[] = "--compass";
	static char words[sizeof dot::given_compass];
	char *argv[] = {name, nullptr, nullptr, nullptr, nullptr, nullptr};
	int argc = 2;
	argv[1] = input_path;
	if (how.option != nullptr || with_inverse) {
		argv[1] = how.option != nullptr ? const_cast<char *>(how.option) : inverse;
		argv[2] = input_path;
		argc = 3;
	}
	bool given = with_inverse && how.promised == map_promised;
	dot::points = given ? &dot::given_points : &dot::builtin_points;
	if (given) {
		std::memcpy(words, dot::given_compass, sizeof words);
		argv[3] = compass;
		argv[4] = words;
		argc = 5;
	}
	try {
		return morvel_main(argc, argv);
	} catch (const run_ended &end) {
		return end.status;
	}
}

// One run of the program on the input file as it stands, its streams
// caught; the listing's text is kept only when asked.
struct outcome {
	int status;
	sink out, err;
};

outcome run_caught(const view_row &how, bool with_inverse, bool keep)
{
	outcome o{0, {output_bound, keep, 0, false, {}}, {0, true, 0, false, {}}};
	std::FILE *real_out = stdout, *real_err = stderr;
	stdout = open_sink(o.out);
	stderr = open_sink(o.err);
	o.status = run(how, with_inverse);
	std::fclose(stdout);
	std::fclose(stderr);
	stdout = real_out;
	stderr = real_err;
	release_run();
	return o;
}

// A file that the program reads whole: its JSON export has no fault, as
// far as the output bound lets it go.
bool sound(const builder::Bytes &file)
{
	write_input(file);
	outcome o = run_caught(view_rows[1], false, false);
	if (o.out.refused)
		return o.err.text.find("Out-of-range") == std::string::npos;
	return o.status == 0 && o.err.text.empty();
}

// Places db onto the input file as it stands; false when the input itself
// stopped the build.
bool place_onto_input(const builder::Database &db, bool compact, builder::placement &placed, bool &fits)
{
	try {
		fits = builder::place_database(db, input_path, placed, nullptr, compact);
	} catch (const run_ended &) {
		std::fprintf(stderr, "morvel_fuzz: the input stopped its own build\n");
		release_run();
		return false;
	}
	release_run();
	return true;
}

// Its first stored message one character longer, which moves it into free
// room of the image or to its end.
bool grow_first_text(builder::Database &db)
{
	for (builder::Bytes &text : db.messages)
		if (!text.empty()) {
			text.insert(text.begin(), builder::chars("x").front());
			return true;
		}
	return false;
}

// The source of a file that reads without a fault builds back onto that
// file byte for byte; the source of a damaged one builds a sound file, or
// is too large for the game addresses once its placeholders are in. Laid
// out afresh with --compact, or with a text grown, what fits is sound.
bool source_builds_back(bool faultless, const std::string &source)
{
	builder::Bytes original = input_file;
	builder::Database db;
	try {
		db = builder::parse_game(std::string_view(source), "source");
	} catch (const std::exception &e) {
		std::fprintf(stderr, "morvel_fuzz: the source does not parse:\n%s\n", e.what());
		return false;
	}
	builder::placement placed;
	bool fits = false;
	if (!place_onto_input(db, false, placed, fits))
		return false;
	if (faultless && !(fits && placed.file == original)) {
		std::fprintf(stderr, "morvel_fuzz: the source does not build back to the input\n");
		return false;
	}
	if (!faultless && fits && !sound(placed.file)) {
		std::fprintf(stderr, "morvel_fuzz: the repaired file is not sound\n");
		return false;
	}
	write_input(original);
	if (!faultless)
		return true;
	if (!place_onto_input(db, true, placed, fits))
		return false;
	if (fits && !sound(placed.file)) {
		std::fprintf(stderr, "morvel_fuzz: the file laid out afresh is not sound\n");
		return false;
	}
	write_input(original);
	if (!grow_first_text(db))
		return true;
	if (!place_onto_input(db, false, placed, fits))
		return false;
	if (fits && !sound(placed.file)) {
		std::fprintf(stderr, "morvel_fuzz: the file with a text grown is not sound\n");
		return false;
	}
	write_input(original);
	return true;
}

bool source_promised(int status, const sink &out, bool refused, const std::string &err)
{
	if (!view_ended_as_promised(status, out, refused, err, [](const std::string &) { return true; }))
		return false;
	if (refused || (status == 1 && out.written == 0))
		return true;
	return source_builds_back(status == 0, out.text);
}

// A source that parses lays out (unless too large) as a database whose
// own source parses back to the same tables.
bool parser_promised(const builder::Bytes &text, const builder::Variant &v)
{
	if (std::find(text.begin(), text.end(), 0) == text.end()) {
		write_input(text);
		outcome checked = run_caught(view_rows[5], false, true);
		if (!source_check_promised(checked.status, checked.out, checked.out.refused, checked.err.text)) {
			std::fprintf(stderr, "morvel_fuzz: the check of a source ended with status %d, its output:\n%s\n"
			             "its standard error:\n%s\n", checked.status, checked.out.text.c_str(),
			             checked.err.text.c_str());
			return false;
		}
	}
	builder::Database db, again;
	builder::Bytes image;
	try {
		db = builder::parse_game(std::string_view(reinterpret_cast<const char *>(text.data()), text.size()), "s");
		image = builder::lay_out(db, v);
	} catch (const std::exception &) {
		return true;
	}
	write_input(builder::edt_file(image, v));
	outcome o = run_caught(view_rows[4], false, true);
	if (o.out.refused)
		return true;
	try {
		again = builder::parse_game(std::string_view(o.out.text), "again");
	} catch (const std::exception &e) {
		std::fprintf(stderr, "morvel_fuzz: the source of a parsed source does not parse:\n%s\n", e.what());
		return false;
	}
	for (int t = 0; t < builder::table_count; t++)
		if (!builder::same_table(db, again, t)) {
			std::fprintf(stderr, "morvel_fuzz: table %d differs after a round through the source\n", t);
			return false;
		}
	return o.status == 0 && o.err.text.empty();
}

// The language server on a client's bytes: whatever they are, it writes
// nothing but framed JSON-RPC 2.0 messages, nothing on standard error, and
// ends with 0 or 1 (or at the output bound, as a full pipe would end it).
std::size_t read_memory(void *context, char *into, std::size_t most)
{
	auto &left = *static_cast<std::string_view *>(context);
	std::size_t n = std::min(most, left.size());
	std::memcpy(into, left.data(), n);
	left.remove_prefix(n);
	return n;
}

bool frames_parse(const std::string &out)
{
	std::string_view rest = out;
	while (!rest.empty()) {
		const std::string_view prefix = "Content-Length: ";
		std::size_t end = rest.find("\r\n\r\n");
		if (!rest.starts_with(prefix) || end == std::string_view::npos)
			return false;
		std::size_t length = 0;
		auto [at, error] = std::from_chars(rest.data() + prefix.size(), rest.data() + end, length);
		if (error != std::errc() || at != rest.data() + end || rest.size() - end - 4 < length)
			return false;
		nlohmann::json m = nlohmann::json::parse(rest.substr(end + 4, length), nullptr, false);
		if (!m.is_object() || m.value("jsonrpc", "") != "2.0")
			return false;
		rest.remove_prefix(end + 4 + length);
	}
	return true;
}

bool lsp_promised(const std::string &input)
{
	std::string_view left = input;
	lsp::stream_in in{read_memory, &left, {}, 0, false, false};
	sink out{output_bound, true, 0, false, {}}, err{0, true, 0, false, {}};
	std::FILE *real_out = stdout, *real_err = stderr;
	stdout = open_sink(out);
	stderr = open_sink(err);
	int status;
	try {
		status = serve_lsp(in);
	} catch (const run_ended &end) {
		status = end.status;
	}
	out_drain();
	std::fclose(stdout);
	std::fclose(stderr);
	stdout = real_out;
	stderr = real_err;
	if (out.refused)
		return true;
	if ((status != 0 && status != 1) || !err.text.empty() || !frames_parse(out.text)) {
		std::fprintf(stderr, "morvel_fuzz: the server ended with status %d; its standard error:\n%s\n", status,
		             err.text.c_str());
		return false;
	}
	return true;
}

// A session about one document: opened, asked about at positions all
// through it, changed by a range, asked again, closed.
std::string document_session(const builder::Bytes &whole)
{
	// Thirty-odd questions about a document of every line a fuzzer makes can
	// answer megabytes (every use of a word named thousands of times); the
	// first 16 KiB reach every path of the handling within the time a run has.
	const builder::Bytes text(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(whole.size(), 16384)));
	std::string session;
	int id = 1;
	auto add = [&](const char *method, nlohmann::json params) {
		nlohmann::json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
		if (std::strncmp(method, "textDocument/did", 16) != 0)
			m["id"] = id++;
		std::string body = m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
		session += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
	};
	const nlohmann::json doc = {{"uri", "file:///f.game"}};
	add("initialize", {{"capabilities", nlohmann::json::object()}});
	add("textDocument/didOpen", {{"textDocument", {{"uri", "file:///f.game"}, {"version", 1},
	                                               {"text", std::string(text.begin(), text.end())}}}});
	std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
	const char *asks[] = {"textDocument/hover", "textDocument/definition", "textDocument/references", "textDocument/completion"};
	for (int round = 0; round < 2; round++) {
		for (std::size_t k = 0; k < 16; k++) {
			nlohmann::json at = {{"textDocument", doc},
			                     {"position", {{"line", k * lines / 16}, {"character", k % 8 * 2}}},
			                     {"context", {{"includeDeclaration", true}}}};
			add(asks[k % 4], at);
		}
		add("textDocument/documentSymbol", {{"textDocument", doc}});
		nlohmann::json from = {{"line", lines / 3}, {"character", 1}}, to = {{"line", lines / 2}, {"character", 3}};
		add("textDocument/didChange", {{"textDocument", {{"uri", "file:///f.game"}, {"version", 2}}},
		                               {"contentChanges", {{{"range", {{"start", from}, {"end", to}}}, {"text", "do x\n"}}}}});
	}
	add("textDocument/didClose", {{"textDocument", doc}});
	add("shutdown", nullptr);
	add("exit", nullptr);
	return session;
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	input_fd = memfd_create("morvel-input", 0);
	saved_input_fd = input_fd < 0 ? -1 : dup(input_fd);
	if (input_fd < 0 || saved_input_fd < 0)
		std::abort();
	std::snprintf(input_path, sizeof input_path, "/proc/self/fd/%d", input_fd);
	setenv("MORVEL_NO_MAP", "1", 1);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	std::uint8_t options = size > 0 ? data[0] : 0;
	builder::Bytes rest(data + (size > 0 ? 1 : 0), data + size);
	const builder::Variant &v = options & seed::edt40_bit ? builder::edt40 : builder::edt80;
	bool raw = options & seed::raw_bit;
	if (options == seed::lsp_bit || options == seed::lsp_document) {
		if (!lsp_promised(options == seed::lsp_bit ? std::string(rest.begin(), rest.end()) : document_session(rest)))
			std::abort();
		return 0;
	}
	if ((options & seed::parser_view) == seed::parser_view) {
		if (!parser_promised(rest, v))
			std::abort();
		return 0;
	}
	const builder::Bytes file = raw ? rest : builder::edt_file(rest, v);
	write_input(file);

	const view_row &how = view_rows[options >> seed::view_shift & (seed::view_count - 1)];
	bool listing = how.option == nullptr, piped = options & seed::piped_bit;
	bool with_inverse = options & seed::inverse_bit;
	outcome o = run_caught(how, with_inverse, !listing || piped);

	bool promised = listing ? ended_as_promised(o.status, o.out, o.out.refused, o.err.text, raw ? 0 : v.width)
	                        : how.promised(o.status, o.out, o.out.refused, o.err.text);
	if (!promised) {
		std::fprintf(stderr, "morvel_fuzz: the run ended with status %d after %zu bytes of listing%s;"
		             " its standard error:\n%s\n", o.status, o.out.written, o.out.refused ? " (bound reached)" : "",
		             o.err.text.c_str());
		std::abort();
	}
	if (piped && pipe_input(file)) {
		outcome p = run_caught(how, with_inverse, true);
		unpipe_input();
		if (p.status != o.status || p.out.text != o.out.text || p.err.text != o.err.text) {
			std::fprintf(stderr, "morvel_fuzz: through a pipe the run ended with status %d after %zu bytes"
			             " of listing, from the file with status %d after %zu; its standard error:\n%s\n",
			             p.status, p.out.written, o.status, o.out.written, p.err.text.c_str());
			std::abort();
		}
	}
	return 0;
}
