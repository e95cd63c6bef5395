// morvel --html FILE: the game as one page to read in a browser. Every
// section of the listing stands in its order with the listing's own text,
// each item under an id that links can point at, every number that names
// something a link to it, and each message, location and object with the
// entries, exit rows and starts that use it. The page needs nothing
// outside itself and runs nothing.
#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../format/decode.h"
#include "../format/reader.h"
#include "../format/titles.h"
#include "../format/words.h"
#include "../judge/refs.h"
#include "../judge/uses.h"
#include "../map/label.h"
#include "../writer/output.h"
#include "markup.h"
#include "overview.h"
#include "svg.h"
#include "views.h"

// Texts flow, as prose: the browser wraps them at the words, at most 80
// characters a line, and only their own line breaks stay. The map keeps
// its size, every label as large as dot sets it, in a frame of its own
// that scrolls, takes the window's width and opens on the start's mark,
// with no script; the whole map, scaled, stands above it. A browser that
// knows no scroll-initial-target opens the frame at the corner nearest
// the start: a frame set right to left starts at its right edge, and one
// that stacks its drawing from the bottom up at its bottom.
const char style[] =
	"body{margin:0;font:16px/1.45 system-ui,sans-serif;color:#1d1d1b;background:#fcfcf7}\n"
	"header,main,nav{max-width:62rem;margin:0 auto;padding:0 1rem}\n"
	"h1{font-size:1.5rem;margin:1rem 0 .3rem}h2{font-size:1.2rem;margin:2rem 0 .6rem;"
	"border-bottom:2px solid #c9c6b8}\n"
	"nav ol{columns:2 14rem;padding-left:1.5rem;margin:.3rem 0}\n"
	"pre{font:14px/1.35 ui-monospace,\"DejaVu Sans Mono\",monospace;white-space:pre-wrap;"
	"overflow-wrap:break-word;margin:0}\n"
	"a{color:#0b4f9c}a:visited{color:#5b2f8f}\n"
	".item{padding:.3rem .4rem;border-top:1px solid #e4e1d6}.item:target,pre span:target{background:#fff1a8}\n"
	".inv{background:#1d1d1b;color:#fcfcf7}\n"
	".c{color:#8a1c00;background:#f6dcd2;border-radius:2px}\n"
	".bad{color:#b00020;font-weight:bold;text-decoration:underline wavy}\n"
	".uses,.finds,.fault,.none{font-size:.85rem;margin:.2rem 0}.finds{color:#b00020;padding-left:1.2rem}\n"
	".fault{color:#fff;background:#b00020;padding:.3rem .5rem}\n"
	".map{overflow:auto;max-height:85vh;border:1px solid #c9c6b8;background:#fff;position:relative;"
	"width:calc(100vw - 2rem);margin-left:calc(50% - 50vw + 1rem);box-sizing:border-box}"
	".map svg{display:block;max-width:none}"
	".map>div{position:relative;width:max-content;flex:none}\n"
	".map.right{direction:rtl}.map.right>div{direction:ltr;margin-right:auto}\n"
	".map.bottom{display:flex;flex-direction:column-reverse}#vocabulary pre{columns:9rem}\n"
	".map .start{position:absolute;width:1px;height:1px;scroll-initial-target:nearest;scroll-snap-align:center}\n"
	".overview{display:block;width:100%;max-height:16rem;margin:.3rem 0;border:1px solid #c9c6b8;background:#fff}"
	".overview rect{fill:#f4f1e4;stroke:#1d1d1b;vector-effect:non-scaling-stroke}"
	".overview .start{fill:#fff1a8;stroke-width:3}.overview .missing{stroke-dasharray:2}"
	".overview a:hover rect{fill:#0b4f9c}\n"
	"#messages pre,#locations pre,#objects pre,#system-messages pre{max-width:80ch}\n"
	".back{font-size:.85rem;margin:.6rem 0 0}\n"
	"@media (min-width:90rem){nav{position:fixed;top:0;left:0;width:15rem;max-height:100vh;overflow:auto}"
	"nav ol{columns:1}main,header{margin-left:max(17rem,calc(50vw - 31rem))}"
	".map{margin-left:0;width:calc(100vw - max(17rem,calc(50vw - 31rem)) - 2rem)}}\n"
	"@media (max-width:40rem){pre{font-size:12px}header,main,nav{padding:0 .5rem}}\n";

namespace {
// The contents, by the id, table and title of each section.
struct section_row {
	const char *id;
	int table; // -1: the map, which is no table
	const char *title;
};

constexpr section_row table_section(table_id t)
{
	return {tables[t].page_id, t, section_titles[tables[t].section]};
}

// The tables in their order, the map after the movement table it draws.
constexpr section_row sections[] = {
	table_section(table_vocabulary),
	table_section(table_messages),
	table_section(table_locations),
	table_section(table_movement),
	{"map", -1, "Map"},
	table_section(table_objects),
	table_section(table_object_starts),
	table_section(table_actions),
	table_section(table_statuses),
	table_section(table_portable),
	table_section(table_colors),
	table_section(table_system_messages),
};

const section_row &section_of(int table)
{
	for (const section_row &s : sections)
		if (s.table == table)
			return s;
	return sections[0];
}

// The text tables, by text_tables, with the target whose "used by" lists
// they show.
struct text_section {
	table_id table;
	int used_as; // -1: none
};

constexpr text_section text_sections[] = {
	{table_messages, to_message},
	{table_locations, to_location},
	{table_objects, to_object},
	{table_system_messages, -1},
};

// The page goes straight into the output's buffer, a part at a time, so
// that an item of any length is written as it is made.
void put(std::string_view s)
{
	out_data(s.data(), s.size());
}

std::string num3(int n)
{
	return n >= 0 && n < 256 ? std::string(out_byte_numbers.text[n], 3) : std::to_string(n);
}

std::string id_of(char prefix, int n)
{
	std::string id(1, prefix);
	id += std::to_string(n);
	return id;
}

void link(std::string &out, const std::string &id, std::string_view text)
{
	out += "<a href=\"#";
	out += id;
	out += "\">";
	out += text;
	out += "</a>";
}

// A number or word as the page shows it: linked to what it names, marked
// with the finding as its tooltip when it names nothing, or plain; with
// the finding's line of an item's list, escaped once.
struct piece {
	std::string html, finding, listed;
	int code; // of the finding, by kind and value; -1 for none
};

// The codes of the word numbers follow the parameter kinds', then those
// of the condition and action codes.
constexpr int word_code = 7 * 256, code_code = word_code + 256, unreached_code = code_code + 2 * 256;
constexpr int code_count = unreached_code + 1;

piece make_piece(std::string_view pad, std::string_view text, const std::string &id, const std::string &finding,
                 int code)
{
	piece p{std::string(pad), finding, "", finding.empty() ? -1 : code};
	if (!finding.empty()) {
		// Thousands of pieces are made for a large page: each is built in place.
		std::string escaped;
		append_html(escaped, finding);
		p.listed.reserve(escaped.size() + 9);
		p.listed += "<li>";
		p.listed += escaped;
		p.listed += "</li>";
		p.html.reserve(pad.size() + escaped.size() + text.size() + 35);
		p.html += "<span class=\"bad\" title=\"";
		p.html += escaped;
		p.html += "\">";
		p.html += text;
		p.html += "</span>";
	} else if (!id.empty()) {
		link(p.html, id, text);
	} else {
		p.html += text;
	}
	return p;
}

// The text table whose items a target names, by text_tables.
constexpr int target_tables[] = {1, 2, 0};

// What is wrong in one item: each finding once, in the order met, the
// first of them listed and the rest counted.
constexpr std::size_t findings_shown = 100;

struct findings {
	std::bitset<code_count> seen;
	std::vector<int> first;
	std::int64_t more;
};

// A run of the page: what it has read, what it has made of it, and the
// faults it has met.
struct page_run {
	fault_log *faults = nullptr;
	// The numbers are judged as the checker judges them, by the header's
	// counts; a number links only to an item the page holds, which a text
	// table cut short by a fault or a stored 0 may not.
	game_counts counts{};
	bool words_known = false;               // the vocabulary was read to its end
	int shown[4] = {};                      // texts on the page, by text_tables
	std::array<std::string, 256> word_text; // as the listing shows a word number, escaped
	all_uses uses;                          // of the messages, locations and objects

	// Every parameter value of every kind, every word number and every
	// code, each made the first time the page shows it, once the counts it
	// is judged by are known: a page of many entries makes each of its
	// numbers from these, and a small page makes only the few it shows.
	piece kind_pieces[7][256];
	piece word_pieces[256];
	piece code_pieces[2][256]; // by list and code: the name in its field
	// The codes of the pieces made since the counts last changed.
	std::bitset<unreached_code> made;

	// An exit line is its word's part, indented below the row's first, and
	// its destination's, each made the first time a row needs it.
	std::array<std::string, 256> exit_names, exit_word, exit_next, exit_to;
	std::bitset<256> word_made, to_made;

	// Entries that share their lists show the same lines for them, made once.
	std::string lists;
	findings in_lists;
	findings found; // of the item being written
};

void make_kind_piece(page_run &r, int k, int v)
{
	int t = 0;
	while (t < 3 && target_kinds[t] != static_cast<param_kind>(k))
		t++;
	std::string field = num3(v);
	std::size_t digits = field.find_first_not_of(' ');
	std::string_view f = field;
	bool held = t < 3 && v < r.shown[target_tables[t]];
	r.kind_pieces[k][v] = make_piece(f.substr(0, digits), f.substr(digits), held ? id_of(target_prefix[t], v) : "",
	                                 reference_fault(static_cast<param_kind>(k), v, r.counts), k * 256 + v);
}

void make_word_piece(page_run &r, int v)
{
	bool held = r.counts.words[static_cast<std::size_t>(v)];
	// The link or mark covers the word, not the blanks that pad it.
	const std::string &shown = r.word_text[static_cast<std::size_t>(v)];
	std::size_t end = shown.find_last_not_of(' ') + 1;
	r.word_pieces[v] = make_piece("", std::string_view(shown).substr(0, end), held ? id_of('w', v) : "",
	                              r.words_known ? word_fault(v, r.counts) : "", word_code + v);
	r.word_pieces[v].html += shown.substr(end);
}

void make_code_piece(page_run &r, int list, int code)
{
	const token_entry *row = token_row(code, list_bases[list]);
	std::string name = row != nullptr ? row->name : "?";
	if (row == nullptr)
		name += std::to_string(code);
	std::string pad(8 - std::min<std::size_t>(name.size(), 8), ' ');
	r.code_pieces[list][code] =
		make_piece("", name, "", code_fault(code, list_bases[list]), code_code + list * 256 + code);
	r.code_pieces[list][code].html += pad;
}

const piece &kind_piece(page_run &r, param_kind kind, int v)
{
	int k = static_cast<int>(kind);
	if (!r.made[static_cast<std::size_t>(k * 256 + v)]) {
		make_kind_piece(r, k, v);
		r.made.set(static_cast<std::size_t>(k * 256 + v));
	}
	return r.kind_pieces[k][v];
}

const piece &word_piece(page_run &r, int v)
{
	if (!r.made[static_cast<std::size_t>(word_code + v)]) {
		make_word_piece(r, v);
		r.made.set(static_cast<std::size_t>(word_code + v));
	}
	return r.word_pieces[v];
}

const piece &code_piece(page_run &r, int list, int code)
{
	std::size_t at = static_cast<std::size_t>(code_code + list * 256 + code);
	if (!r.made[at]) {
		make_code_piece(r, list, code);
		r.made.set(at);
	}
	return r.code_pieces[list][code];
}

// The pieces of one kind are made afresh once the items they link to are
// on the page.
void forget_kind_pieces(page_run &r, param_kind kind)
{
	for (int v = 0; v < 256; v++)
		r.made.reset(static_cast<std::size_t>(static_cast<int>(kind) * 256 + v));
}

void forget_pieces(page_run &r)
{
	r.made.reset();
}

const piece unreached{"", "no exit and no GOTO leads here", "<li>no exit and no GOTO leads here</li>", unreached_code};

const piece &piece_of(page_run &r, int code)
{
	if (code == unreached_code)
		return unreached;
	if (code >= code_code)
		return code_piece(r, (code - code_code) / 256, code % 256);
	if (code >= word_code)
		return word_piece(r, code - word_code);
	return kind_piece(r, static_cast<param_kind>(code / 256), code % 256);
}

void note(int code, findings &found)
{
	if (code < 0 || found.seen[static_cast<std::size_t>(code)])
		return;
	found.seen.set(static_cast<std::size_t>(code));
	if (found.first.size() < findings_shown)
		found.first.push_back(code);
	else
		found.more++;
}

void add(const piece &p, findings &found)
{
	put(p.html);
	note(p.code, found);
}

void reference(page_run &r, param_kind kind, int value, findings &found)
{
	add(kind_piece(r, kind, value), found);
}

void word(page_run &r, int number, findings &found)
{
	add(word_piece(r, number), found);
}

void put_findings(page_run &r, const findings &found)
{
	if (found.first.empty())
		return;
	put("<ul class=\"finds\">");
	for (int code : found.first)
		put(piece_of(r, code).listed);
	if (found.more > 0)
		put("<li>and " + std::to_string(found.more) + " more</li>");
	put("</ul>\n");
}

// A word as the movement table shows it, without its trailing blanks, or
// its number after '#' where no word has it.
std::string word_name(page_run &r, int n)
{
	const std::string &word = r.word_text[static_cast<std::size_t>(n)];
	std::size_t end = word.find_last_not_of(' ');
	if (end == std::string::npos) {
		std::string name = "#"; // appended, which g++ 12 takes without a false -Wrestrict
		name += std::to_string(n);
		return name;
	}
	return word.substr(0, end + 1);
}

void put_uses(page_run &r, target t, int n)
{
	const uses &u = uses_of(r.uses, t, n);
	if (u.total == 0)
		return;
	std::string out = "<p class=\"uses\">Used by ";
	for (std::size_t k = 0; k < u.first.size(); k++) {
		if (k > 0)
			out += ", ";
		const use &one = u.first[k];
		const user_row &by = user_rows[one.by];
		std::string name = by.name + std::to_string(one.index);
		if (one.verb >= 0) {
			name += " (";
			name += word_name(r, one.verb);
			name += ' ';
			name += word_name(r, one.noun);
			name += ')';
		}
		link(out, id_of(by.prefix, one.index), name);
	}
	std::int64_t more = u.total - static_cast<std::int64_t>(u.first.size());
	if (more > 0)
		out += " and " + std::to_string(more) + " more";
	out += ".</p>\n";
	put(out);
}

// The fault just noted, where it happened on the page.
void fault_here(page_run &r, const char *table)
{
	note_fault(*r.faults, table);
	std::string out = "<p class=\"fault\">Out-of-range pointer offset in ";
	out += table;
	out += " at image offset ";
	out += std::to_string(r.faults->records.back().offset);
	out += "</p>\n";
	put(out);
}

void open_section(const section_row &s)
{
	std::string out = "<section id=\"";
	out += s.id;
	out += "\">\n<h2>";
	append_html(out, s.title);
	out += "</h2>\n";
	put(out);
}

// Every section ends with the way back to the contents.
void close_section()
{
	put("<p class=\"back\"><a href=\"#contents\">Back to the contents</a></p>\n</section>\n");
}

void put_vocabulary(page_run &r)
{
	open_section(section_of(table_vocabulary));
	std::vector<word_item> words;
	bool whole = fetch_vocabulary(words);
	r.words_known = whole;
	r.counts = count_items(words);
	std::array<int, 256> firsts = first_of_numbers(words);
	std::string out = "<pre class=\"l\">";
	for (std::size_t j = 0; j < words.size(); j++) {
		const word_item &w = words[j];
		bool first = firsts[static_cast<std::size_t>(w.number)] == static_cast<int>(j);
		if (first) {
			std::string &text = r.word_text[static_cast<std::size_t>(w.number)];
			for (int k = 0; k < 4 && w.text[k] != 0; k++)
				text += word_char_html(w.text[k]);
			out += "<span id=\"w" + std::to_string(w.number) + "\">";
		}
		for (std::uint8_t c : w.text)
			out += word_char_html(c);
		out += "  ";
		out += num3(w.number);
		out += "\n";
		if (w.number == list_end)
			out += "\n";
		if (first)
			out += "</span>";
	}
	out += "</pre>\n";
	put(out);
	if (!whole)
		fault_here(r, tables[table_vocabulary].key);
	close_section();
}

// An item's element: its listing text, made straight into the page
// between the two, then what is wrong in it.
void open_item(char prefix, int n)
{
	char id[16];
	std::to_chars_result end = std::to_chars(id, id + sizeof id, n);
	put("<div class=\"item\" id=\"");
	put(std::string_view(&prefix, 1));
	put(std::string_view(id, static_cast<std::size_t>(end.ptr - id)));
	put("\"><pre class=\"l\">");
}

void close_item(page_run &r, const findings &found)
{
	put("</pre>\n");
	put_findings(r, found);
	put("</div>\n");
}

// A text as the listing shows it, but unwrapped, with its inverse
// stretches in inverse video; a text that ends the table ends without the
// blank line. It goes out a stretch at a time.
void put_text_item(page_run &r, const text_section &table, int i, const text_item &t)
{
	open_item(tables[table.table].page_letter, i);
	put(tables[table.table].label);
	put(" ");
	put(num3(i));
	put("\n");
	std::size_t size = t.text.size(), stretch = 0;
	bool inverse = false;
	for (std::size_t k = 0; k < size;) {
		std::size_t change = stretch < t.inverse.size()
		                             ? static_cast<std::size_t>(inverse ? t.inverse[stretch].second
		                                                                : t.inverse[stretch].first)
		                             : size;
		if (k == change) {
			put(inverse ? "</span>" : "<span class=\"inv\">");
			stretch += inverse;
			inverse = !inverse;
			continue;
		}
		std::size_t end = std::min(change, size);
		put_text(t.text, k, end);
		k = end;
	}
	if (inverse)
		put("</span>");
	if (t.end != text_end::zero)
		put("\n\n");
	put("</pre>\n");
	if (table.used_as >= 0)
		put_uses(r, static_cast<target>(table.used_as), i);
	if (table.used_as == to_location && !is_reached(r.uses, i)) {
		findings found{};
		found.first.push_back(unreached_code);
		put_findings(r, found);
	}
	put("</div>\n");
}

// A text that a fault loses alone keeps its place, label and uses, with
// the fault where its text would be.
void put_lost_text(page_run &r, const text_section &table, int i)
{
	open_item(tables[table.table].page_letter, i);
	put(tables[table.table].label);
	put(" ");
	put(num3(i));
	put("\n</pre>\n");
	fault_here(r, tables[table.table].key);
	if (table.used_as >= 0)
		put_uses(r, static_cast<target>(table.used_as), i);
	put("</div>\n");
}

void put_texts(page_run &r, int k)
{
	const text_table &table = text_tables[k];
	const text_section &how = text_sections[k];
	open_section(section_of(how.table));
	text_item t;
	int stopped;
	r.shown[k] = 0;
	bool whole = walk_texts_past(
		table, stopped,
		[&r, k, &how, &t](int i, text_span &span) {
			decode_text(span, true, t);
			put_text_item(r, how, i, t);
			r.shown[k] = i + 1;
		},
		[&r, k, &how](int i, text_span &) {
			put_lost_text(r, how, i);
			r.shown[k] = i + 1;
			return true;
		});
	if (r.shown[k] == 0 && whole)
		put("<p class=\"none\">None.</p>\n");
	if (!whole)
		fault_here(r, table.key);
	close_section();
}

// "Object   3" or "Location   3", linked to its description.
void heading(page_run &r, const char *label, param_kind kind, int n, findings &found)
{
	put(label);
	put(" ");
	reference(r, kind, n, found);
}

// Each location's short name, as the map names it, for the exits that lead
// there: at most five lines of it, since a damaged title can run for
// kilobytes and thousands of exits name it. Read a second time, whose
// fault is the locations' section's and leaves the later ones unnamed.
std::array<std::string, 256> location_names()
{
	std::array<std::string, 256> names;
	int count = 0, stopped;
	if (!fetch_count(table_locations, count))
		return names;
	walk_texts(
		text_table_of(table_locations), stopped,
		[&names](int i, text_span &span) {
			text_item t{};
			decode_text(span, false, t);
			std::vector<std::string> lines = wrap_name(short_name(t));
			for (std::size_t k = 0; k < lines.size(); k++) {
				if (k > 0)
					names[static_cast<std::size_t>(i)] += ' ';
				for (unsigned char c : lines[k])
					names[static_cast<std::size_t>(i)] += word_char_html(c);
			}
		},
		count, true);
	return names;
}

const std::string &exit_word_of(page_run &r, int v, bool next)
{
	std::size_t at = static_cast<std::size_t>(v);
	if (!r.word_made[at]) {
		r.exit_word[at] = word_piece(r, v).html + " to ";
		r.exit_next[at] = "               " + r.exit_word[at];
		r.word_made.set(at);
	}
	return (next ? r.exit_next : r.exit_word)[at];
}

// The destination by its number and name: NORT to 1 Cliff path.
const std::string &exit_to_of(page_run &r, int v)
{
	std::size_t at = static_cast<std::size_t>(v);
	if (!r.to_made[at]) {
		std::string &to = r.exit_to[at];
		to = kind_piece(r, param_kind::location, v).html;
		if (!r.exit_names[at].empty())
			to += " " + r.exit_names[at];
		to += "\n";
		r.to_made.set(at);
	}
	return r.exit_to[at];
}

void put_movement(page_run &r)
{
	open_section(section_of(table_movement));
	forget_pieces(r);
	r.exit_names = location_names();
	r.word_made.reset();
	r.to_made.reset();
	int stopped;
	bool whole = walk_exits_past(
		stopped,
		[&r](int j, const std::vector<exit_item> &exits) {
			findings &found = r.found;
			found = findings{};
			open_item('x', j);
			heading(r, "Location", param_kind::location, j, found);
			put("   ");
			if (exits.empty())
				put("\n");
			for (std::size_t k = 0; k < exits.size(); k++) {
				const exit_item &x = exits[k];
				put(exit_word_of(r, x.word, k > 0));
				put(exit_to_of(r, x.to));
				// Most exits name what they should, and note nothing.
				if (int code = word_piece(r, x.word).code; code >= 0)
					note(code, found);
				if (int code = kind_piece(r, param_kind::location, x.to).code; code >= 0)
					note(code, found);
			}
			put("\n");
			close_item(r, found);
		},
		[&r](int j, const std::vector<exit_item> &) {
			findings found{};
			open_item('x', j);
			heading(r, "Location", param_kind::location, j, found);
			put("\n</pre>\n");
			fault_here(r, tables[table_movement].key);
			put_findings(r, found);
			put("</div>\n");
			return true;
		});
	if (!whole)
		fault_here(r, tables[table_movement].key);
	close_section();
}

// Of the pieces, only the objects' have changed since the movement
// table: the object descriptions are on the page now.
void put_object_starts(page_run &r)
{
	open_section(section_of(table_object_starts));
	forget_kind_pieces(r, param_kind::object);
	int stopped;
	bool whole = walk_object_starts(stopped, [&r](int j, int start) {
		findings &found = r.found;
		found = findings{};
		open_item('p', j);
		heading(r, "Object", param_kind::object, j, found);
		put(" ");
		const char *state = start_state(start);
		if (state != nullptr) {
			put(state);
		} else {
			put("at location ");
			reference(r, param_kind::location, start, found);
		}
		put("\n\n");
		close_item(r, found);
	});
	if (!whole)
		fault_here(r, tables[table_object_starts].key);
	close_section();
}

void put_tokens(page_run &r, std::string &out, const std::vector<token_item> &tokens, int list, findings &found)
{
	if (tokens.empty())
		out += '\n';
	for (std::size_t k = 0; k < tokens.size(); k++) {
		const token_item &t = tokens[k];
		if (k > 0)
			out.append(16, ' ');
		const piece &name = code_piece(r, list, t.code);
		out += name.html;
		note(name.code, found);
		for (int p = 0; t.row != nullptr && p < t.row->parameters; p++) {
			const piece &value = kind_piece(r, parameter_kind(t.row, p), t.parameters[p]);
			out += value.html;
			note(value.code, found);
			out += ' ';
		}
		out += '\n';
	}
}

// The pieces of the object starts serve the entries: nothing they are
// judged by has changed since.
void put_entries(page_run &r, const entry_table &table, const section_row &s, char prefix)
{
	open_section(s);
	std::string &lists = r.lists;
	findings &in_lists = r.in_lists, &found = r.found;
	int stopped, last = -1;
	bool whole = walk_entries_past(
		table, stopped,
		[&r, &lists, &in_lists, &found, prefix, &last](int n, const entry_item &entry) {
			if (entry.lists != last) {
				last = entry.lists;
				lists.clear();
				in_lists = findings{};
				lists += " conds ";
				put_tokens(r, lists, entry.conditions, 0, in_lists);
				lists += "          acts  ";
				put_tokens(r, lists, entry.actions, 1, in_lists);
				lists += '\n';
			}
			found = findings{};
			open_item(prefix, n);
			word(r, entry.verb, found);
			put(" ");
			word(r, entry.noun, found);
			put(lists);
			for (int code : in_lists.first)
				note(code, found);
			found.more += in_lists.more;
			close_item(r, found);
		},
		[&r, prefix, &table](int n, const entry_item &entry) {
			// Its words, and its conditions when they read to their end mark.
			findings found{};
			open_item(prefix, n);
			word(r, entry.verb, found);
			put(" ");
			word(r, entry.noun, found);
			std::string lines;
			if (entry.lists_read > 0) {
				lines += " conds ";
				put_tokens(r, lines, entry.conditions, 0, found);
			}
			put(lines.empty() ? "\n" : lines);
			put("</pre>\n");
			fault_here(r, table.key);
			put_findings(r, found);
			put("</div>\n");
			return true;
		});
	if (!whole)
		fault_here(r, table.key);
	close_section();
}

void put_portable(page_run &r)
{
	open_section(section_of(table_portable));
	int portable;
	if (fetch_portable(portable))
		put("<pre class=\"l\">" + num3(portable) + "\n\n</pre>\n");
	else
		fault_here(r, tables[table_portable].key);
	close_section();
}

// Read in the listing's order, text colour first, shown border first.
void put_colors(page_run &r)
{
	open_section(section_of(table_colors));
	int text, screen, border;
	if (fetch_colors(text, screen, border)) {
		findings found{};
		put("<pre class=\"l\">");
		const std::pair<const char *, int> rows[] = {
			{color_labels[0], border}, {color_labels[1], screen}, {color_labels[2], text}};
		for (const auto &[label, value] : rows) {
			put(label);
			reference(r, param_kind::colour, value, found);
			const char *name = color_name(value);
			put(" (");
			put(name != nullptr ? name : "unknown");
			put(")\n");
		}
		put("\n</pre>\n");
		put_findings(r, found);
	} else {
		fault_here(r, tables[table_colors].key);
	}
	close_section();
}

// The reasons a page holds no map, each said in one sentence.
const char *const map_missing[] = {
	"",
	"The map needs Graphviz: install it (on Debian, apt install graphviz) and write this page again, "
	"or draw the map alone with morvel --map FILE | dot -Tsvg &gt; map.svg.",
	"The map is left out because Graphviz's dot could not draw it; morvel --map FILE | dot -Tsvg &gt; map.svg "
	"shows what went wrong.",
	"The map is left out because Graphviz's dot took more than a minute over it; "
	"morvel --map FILE | dot -Tsvg &gt; map.svg draws it without a time limit.",
};

constexpr std::int64_t map_exit_limit = 5000;

void put_map(std::int64_t exit_count, int locations_shown)
{
	open_section(section_of(-1));
	const char *off = std::getenv("MORVEL_NO_MAP");
	if (off != nullptr && *off != '\0') {
		put("<p class=\"none\">The map is left out because MORVEL_NO_MAP is set; unset it, or draw the map "
		    "alone with morvel --map FILE | dot -Tsvg &gt; map.svg.</p>\n");
	} else if (exit_count > map_exit_limit) {
		put("<p class=\"none\">The map is left out because its " + std::to_string(exit_count) +
		    " exits are more than dot lays out in reasonable time; morvel --map FILE | dot -Tsvg &gt; map.svg "
		    "draws it.</p>\n");
	} else {
		// The map reads the tables again; their faults are on the page already.
		fault_log told{{}, true};
		std::string graph, svg, note;
		std::vector<map_box> boxes;
		draw_map(told, &graph, locations_shown, &note, &boxes);
		drawing d = draw_svg(graph, svg);
		if (d == drawing::drawn)
			put("<p class=\"none\">The whole map, each box a link to its location; below, the map at its "
			    "own size, "
			    "in a frame that scrolls and opens on location 0, where the game starts, drawn with a "
			    "thicker "
			    "line.</p>\n" +
			    overview_svg(boxes, locations_shown) + "<div class=\"map" + opening_corner(svg) +
			    "\"><div>" + start_mark(svg) + svg + "</div></div>\n");
		else
			put(std::string("<p class=\"none\">") + map_missing[static_cast<int>(d)] + "</p>\n");
		if (!note.empty()) {
			std::string said = "<p class=\"none\">";
			append_html(said, note);
			put(said + "</p>\n");
		}
	}
	close_section();
}

void put_head(const char *path)
{
	std::string name;
	append_html(name, last_component(path));
	std::string out =
		"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
		"<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
		"base-uri 'none'; form-action 'none'\">\n"
		"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
	out += name + "</title>\n<style>\n";
	out += style;
	out += "</style>\n</head>\n<body>\n<header>\n<h1>" + name + "</h1>\n<pre class=\"banner\">";
	out += banner_text(name, screen_width) + "</pre>\n</header>\n";
	out += "<nav id=\"contents\">\n<h2>Contents</h2>\n<ol>\n";
	for (const section_row &s : sections) {
		out += "<li><a href=\"#";
		out += s.id;
		out += "\">";
		append_html(out, s.title);
		out += "</a></li>\n";
	}
	out += "</ol>\n</nav>\n<main>\n";
	put(out);
}

}

int export_html(const char *path)
{
	return run_view(path, [](const char *path, fault_log &faults) {
		// Its pieces are hundreds of kilobytes, kept off the stack.
		auto run = std::make_unique<page_run>();
		page_run &r = *run;
		r.faults = &faults;

		put_head(path);
		put_vocabulary(r);
		std::int64_t exit_count = gather_uses(r.counts, r.uses);
		for (int k = 0; k < 2; k++)
			put_texts(r, k);
		put_movement(r);
		put_map(exit_count, r.shown[1]);
		put_texts(r, 2);
		put_object_starts(r);
		put_entries(r, entry_tables[0], section_of(table_actions), tables[table_actions].page_letter);
		put_entries(r, entry_tables[1], section_of(table_statuses), tables[table_statuses].page_letter);
		put_portable(r);
		put_colors(r);
		put_texts(r, 3);
		put("</main>\n</body>\n</html>\n");
	});
}
