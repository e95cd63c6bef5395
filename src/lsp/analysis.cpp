// Reading a document: the game parser's database and places, turned into
// the list of fields that name something, which every request looks in.
#include "analysis.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "../game/source_check.h"
#include "../game/token_names.h"
#include "../listing/listing.h"

namespace lsp {

namespace {

using builder::Field;

// What a parameter names, by the kind of its row's parameter; a plain
// number names nothing.
struct param_name {
	param_kind kind;
	name_kind names;
};

// clang-format off
constexpr param_name param_names[] = {
	{param_kind::location, name_kind::location},
	{param_kind::object,   name_kind::object},
	{param_kind::message,  name_kind::message},
	{param_kind::flag,     name_kind::flag},
	{param_kind::colour,   name_kind::colour},
};
// clang-format on

// The kinds of item a name can stand for, as the server names them.
struct named_item {
	builder::item_kind kind;
	name_kind names;
};

// clang-format off
constexpr named_item named_items[] = {
	{builder::item_kind::message,  name_kind::message},
	{builder::item_kind::location, name_kind::location},
	{builder::item_kind::object,   name_kind::object},
	{builder::item_kind::system,   name_kind::system_message},
	{builder::item_kind::flag,     name_kind::flag},
};
// clang-format on

void add(game_index &g, const Field &at, name_kind kind, int number, bool declaration)
{
	if (at.line > 0)
		g.uses.push_back({at, kind, number, declaration});
}

// Walks the stored bytes and the token places side by side: each place stands for one code, and k
// moves over that code and its parameters in the bytes.
void add_list(game_index &g, const builder::Bytes &list, const std::vector<builder::TokenPlace> &places, int base,
              builder::LineCursor &lines)
{
	std::size_t k = 0;
	for (const builder::TokenPlace &t : places) {
		if (k >= list.size())
			break;
		builder::TokenFields p = builder::token_fields(lines, t);
		std::uint8_t code = list[k++];
		const token_entry *row = token_row(code, base);
		int count =
			base == condition_base ? builder::condition_parameters(code) : builder::action_parameters(code);
		// The number is the row's index in Token, not the code itself, because a code names its
		// row only together with the base of its list. A code without a row gets -1.
		add(g, p.code, name_kind::code, row != nullptr ? static_cast<int>(row - Token) : -1, false);
		// k passes over every parameter, recorded or not, so that the next place meets its own
		// code. With two parameters and the code at byte 0, the next code is read at byte 3.
		for (int i = 0; i < count && k < list.size(); i++, k++)
			for (const param_name &n : param_names)
				if (i < 2 && row != nullptr && parameter_kind(row, i) == n.kind)
					add(g, p.parameters[i], n.names, list[k], false);
	}
}

void add_entries(game_index &g, const std::vector<builder::Entry> &entries,
                 const std::vector<builder::EntryPlace> &places)
{
	// One cursor serves both lists of all the entries, which are visited in table order.
	builder::LineCursor lines{&g.parsed.places.lines};
	for (std::size_t i = 0; i < entries.size() && i < places.size(); i++) {
		add(g, places[i].verb, name_kind::word, entries[i].verb, false);
		add(g, places[i].noun, name_kind::word, entries[i].noun, false);
		add_list(g, entries[i].conditions, places[i].conditions, condition_base, lines);
		add_list(g, entries[i].actions, places[i].actions, action_base, lines);
	}
}

template <class Places>
void add_numbers(game_index &g, const Places &places, name_kind kind)
{
	// An item's number is its index in the table, counted from 0.
	for (std::size_t i = 0; i < places.size(); i++)
		add(g, places[i].number, kind, static_cast<int>(i), true);
}

// Needs g.parsed to be filled. Uses are gathered table by table, those whose name does not fit are
// dropped, and the rest are sorted by place for use_at.
void index_uses(game_index &g)
{
	const builder::Database &db = g.parsed.db;
	const builder::SourcePlaces &p = g.parsed.places;
	for (std::size_t i = 0; i < db.vocabulary.size() && i < p.vocabulary.size(); i++) {
		// The word's text and its number both declare the same word, so a request on either finds
		// it.
		add(g, p.vocabulary[i].text, name_kind::word, db.vocabulary[i].number, true);
		add(g, p.vocabulary[i].number, name_kind::word, db.vocabulary[i].number, true);
	}
	add_numbers(g, p.messages, name_kind::message);
	add_numbers(g, p.system_messages, name_kind::system_message);
	add_numbers(g, p.locations, name_kind::location);
	add_numbers(g, p.objects, name_kind::object);
	builder::LineCursor lines{&p.lines};
	for (std::size_t i = 0; i < db.locations.size() && i < p.locations.size(); i++)
		for (std::size_t j = 0; j < db.locations[i].exits.size() && j < p.locations[i].exits.size(); j++) {
			builder::ExitFields x = builder::exit_fields(lines, p.locations[i].exits[j]);
			add(g, x.word, name_kind::word, db.locations[i].exits[j].word, false);
			add(g, x.to, name_kind::location, db.locations[i].exits[j].to, false);
		}
	// A start that start_state names is a state, not a location, so it is no use of a location.
	for (std::size_t i = 0; i < db.objects.size() && i < p.objects.size(); i++)
		if (start_state(db.objects[i].start) == nullptr)
			add(g, p.objects[i].start, name_kind::location, db.objects[i].start, false);
	add_entries(g, db.actions, p.actions);
	add_entries(g, db.statuses, p.statuses);
	// A name's definition declares its item as the item's number does.
	for (const builder::NameDefinition &n : g.parsed.names)
		for (const named_item &k : named_items)
			if (k.kind == n.kind) {
				add(g, n.at, k.names, n.number, true);
				// The map keeps the definition's index in g.parsed.names, worked out from its
				// address; item_name and defining_field go back to the definition through it.
				g.names.emplace(std::pair(k.names, static_cast<int>(n.number)),
				                static_cast<std::size_t>(&n - g.parsed.names.data()));
			}
	add(g, p.text_color, name_kind::colour, db.text_color, false);
	add(g, p.screen_color, name_kind::colour, db.screen_color, false);
	add(g, p.border_color, name_kind::colour, db.border_color, false);
	// A name that names nothing of its field's kind stands for no number.
	std::set<std::pair<int, int>> unfit;
	for (const builder::NameUse &u : g.parsed.uses)
		if (!u.fits)
			unfit.emplace(u.at.line, u.at.column);
	if (!unfit.empty())
		std::erase_if(g.uses, [&unfit](const name_use &u) {
			// A declaration stays even where its place is marked unfit; only references are
			// dropped.
			return !u.declaration && unfit.count({u.at.line, u.at.column}) != 0;
		});
	// use_at takes the first match, so this order lets the leftmost field win where two fields
	// touch.
	std::sort(g.uses.begin(), g.uses.end(), [](const name_use &a, const name_use &b) {
		return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
	});
}

// A mistake's range runs to the end of the field it stands on.
json error_range(const document &d, int line, int column)
{
	// A line below 1 becomes the first and one past the end the last. line_starts must hold at
	// least one entry, or its size less one would wrap round.
	std::size_t l = std::min(static_cast<std::size_t>(std::max(line, 1) - 1), d.line_starts.size() - 1);
	std::string_view text = line_text(d, l);
	// Columns count characters from 1, while the text is cut by bytes. In plain ASCII, column 5 of
	// "LOC 300" starts at byte 4 and the field ends at 7; a column at the line's end gives an
	// empty range.
	std::size_t start = char_offset(text, column - 1), end = start;
	while (end < text.size() && text[end] != ' ' && text[end] != '\t')
		end++;
	std::int64_t from = units(d, text.substr(0, start)), to = from + units(d, text.substr(start, end - start));
	return {{"start", {{"line", l}, {"character", from}}}, {"end", {{"line", l}, {"character", to}}}};
}

// The protocol's own numbers for an error and a warning.
constexpr int severity_error = 1, severity_warning = 2;

json diagnostic(const document &d, int line, int column, const std::string &text, int severity)
{
	return {{"range", error_range(d, line, column)},
	        {"severity", severity},
	        {"source", "morvel"},
	        {"message", text}};
}

}

// Parses the text, indexes it, checks it and only then hangs the finished index on the document,
// so the requests that read d.index depend on this having run for the current text.
void publish_diagnostics(const std::string &uri, document &d)
{
	auto g = std::make_shared<game_index>();
	g->parsed = builder::parse_source(d.text);
	index_uses(*g);
	// The source's mistakes are errors; a reference that names nothing, a
	// warning, as a build gives it.
	json list = json::array();
	for (const source_finding &f : check_source(g->parsed))
		list.push_back(diagnostic(d, f.line, f.column, f.text, f.error ? severity_error : severity_warning));
	d.index = g;
	// Sent even when the list is empty, since that is what clears the mistakes a client still
	// shows from before.
	notify("textDocument/publishDiagnostics",
	       {{"uri", uri}, {"version", d.version}, {"diagnostics", std::move(list)}});
}

// The result points into d.index->uses, so it lasts only as long as that index; null means no
// indexed field is at the position. The document must have been indexed first.
const name_use *use_at(const document &d, const json &params)
{
	position p = position_of(d, offset_at(d, params));
	int line = static_cast<int>(p.line) + 1;
	std::string_view text = line_text(d, static_cast<std::size_t>(p.line));
	std::size_t byte = offset_at(d, params) - d.line_starts[static_cast<std::size_t>(p.line)];
	// The character the position stands before, as the parser counts them.
	int column = 1;
	// Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. After a two-byte
	// character and a blank, byte 3 is column 3.
	for (std::size_t k = 0; k < byte && k < text.size(); k++)
		if ((static_cast<unsigned char>(text[k]) & 0xc0) != 0x80)
			column++;
	// The end is inclusive, so a cursor just behind the last character still finds the field: one
	// at column 5 with length 3 matches columns 5 to 8.
	for (const name_use &u : d.index->uses)
		if (u.at.line == line && column >= u.at.column && column <= u.at.column + u.at.length)
			return &u;
	return nullptr;
}

// Turns the parser's columns, counted in characters from 1, into the protocol's units from 0, with
// the end just past the field. In ASCII text, column 5 and length 3 give 4 to 7.
json range_of(const document &d, const Field &f)
{
	std::size_t l = static_cast<std::size_t>(std::max(f.line, 1) - 1);
	std::int64_t start = char_units(d, l, f.column - 1), end = char_units(d, l, f.column - 1 + f.length);
	return {{"start", {{"line", l}, {"character", start}}}, {"end", {{"line", l}, {"character", end}}}};
}

json item_range(const document &d, const Field &keyword, int last_line)
{
	json r = range_of(d, keyword);
	// A last line before the keyword's is raised to the keyword's line, so the range cannot end
	// above its start.
	std::size_t last = static_cast<std::size_t>(std::max(last_line, keyword.line) - 1);
	r["end"] = {{"line", last}, {"character", units(d, line_text(d, last))}};
	return r;
}

std::string name_of(name_kind kind, int number)
{
	// Indexed by the value of name_kind, so the order here must follow that enum.
	constexpr const char *names[] = {"word",           "location", "object", "message",
	                                 "system message", "colour",   "flag",   "code"};
	return std::string(names[static_cast<int>(kind)]) + " " + std::to_string(number);
}

// The limit counts stored characters; brackets and escapes come on top of it. Inverse stretches
// are put in brackets, and one still open at the cut or the end is closed.
std::string shown_text(const builder::Bytes &stored, std::size_t limit, bool ellipsis)
{
	std::string out;
	bool inverse = false;
	std::size_t shown = 0;
	// The last byte ends the text.
	for (std::size_t k = 0; k + 1 < stored.size(); k++, shown++) {
		// Tested only while another character waits, so a text exactly as long as the limit gets
		// no ellipsis: five characters with limit 5 are shown whole, with limit 4 they are cut
		// after the fourth.
		if (shown == limit)
			return out + (inverse ? "]" : "") + (ellipsis ? "..." : "");
		bool marked = is_inverse(stored[k]);
		if (marked != inverse)
			out += marked ? "[" : "]";
		inverse = marked;
		int c = text_char(stored[k]);
		// Control characters are written as hexadecimal escapes, so 10 shows as \x0a.
		if (c < ' ' || c == 127) {
			char escape[8];
			std::snprintf(escape, sizeof escape, "\\x%02x", c);
			out += escape;
		} else {
			out.push_back(static_cast<char>(c));
		}
	}
	return inverse ? out + "]" : out;
}

std::string first_words(const builder::Bytes &stored)
{
	// Up to the blank after the fourth word, inverse stretches closed.
	std::size_t chars = 0;
	for (int words = 0; chars + 1 < stored.size(); chars++) {
		bool blank = text_char(stored[chars]) == ' ';
		// A word ends at a character that is followed by a blank or by the text's last byte, so a
		// run of several blanks does not count as extra words.
		bool word_ends = !blank && (chars + 2 == stored.size() || text_char(stored[chars + 1]) == ' ');
		if (word_ends && ++words == 4) {
			// Leaving the loop skips its own step, so the word's last character is counted here.
			// For "YOU ARE IN A DARK ROOM" the count goes from 11 to 12, which shows "YOU ARE IN
			// A".
			chars++;
			break;
		}
	}
	return shown_text(stored, chars, false);
}

std::string field_text(const document &d, const Field &f)
{
	std::string_view line = line_text(d, static_cast<std::size_t>(std::max(f.line, 1) - 1));
	// Both ends are converted from characters to bytes, as a field may hold characters of several
	// bytes.
	std::size_t start = char_offset(line, f.column - 1);
	return std::string(line.substr(start, char_offset(line, f.column - 1 + f.length) - start));
}

const builder::Bytes *item_text(const game_index &g, name_kind kind, int number)
{
	const builder::Database &db = g.parsed.db;
	// A negative number turns into a huge index, which the bounds tests below answer with null.
	std::size_t n = static_cast<std::size_t>(number);
	switch (kind) {
	case name_kind::message:
		// The pointer leads into the index's own database and must not outlive it.
		return n < db.messages.size() ? &db.messages[n] : nullptr;
	case name_kind::system_message:
		return n < db.system_messages.size() ? &db.system_messages[n] : nullptr;
	case name_kind::location:
		return n < db.locations.size() ? &db.locations[n].description : nullptr;
	case name_kind::object:
		return n < db.objects.size() ? &db.objects[n].description : nullptr;
	default:
		return nullptr;
	}
}

// Gives the keyword that opens the item, or for a flag the place where its name is defined. An
// empty Field means the number has no definition.
Field defining_field(const game_index &g, name_kind kind, int number)
{
	const builder::SourcePlaces &p = g.parsed.places;
	std::size_t n = static_cast<std::size_t>(number);
	switch (kind) {
	case name_kind::message:
		return n < p.messages.size() ? p.messages[n].keyword : Field{};
	case name_kind::system_message:
		return n < p.system_messages.size() ? p.system_messages[n].keyword : Field{};
	case name_kind::location:
		return n < p.locations.size() ? p.locations[n].keyword : Field{};
	case name_kind::object:
		return n < p.objects.size() ? p.objects[n].keyword : Field{};
	case name_kind::word:
		// Several words can share a number; the first in the vocabulary stands for them all, as in
		// the listing.
		for (std::size_t i = 0; i < g.parsed.db.vocabulary.size() && i < p.vocabulary.size(); i++)
			if (g.parsed.db.vocabulary[i].number == number)
				return p.vocabulary[i].keyword;
		return Field{};
	case name_kind::flag: {
		auto found = g.names.find({kind, number});
		return found != g.names.end() ? g.parsed.names[found->second].at : Field{};
	}
	default:
		return Field{};
	}
}

// Gives an empty string for an item without a defined name.
std::string item_name(const game_index &g, name_kind kind, int number)
{
	auto found = g.names.find({kind, number});
	return found != g.names.end() ? g.parsed.names[found->second].name : "";
}

}
