// morvel --json FILE: the whole database as one JSON document, written
// as it is read, so that memory stays flat however long the document runs.
// Everything an item holds (its keys, names, numbers, the escape of each
// character) is a piece that nlohmann-json writes once, at the start, and
// the items are put together from those pieces, with only the punctuation
// between them written here: the same bytes the library writes for an item
// whole, without its cost per item.
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../format/decode.h"
#include "../format/reader.h"
#include "../writer/output.h"
#include "views.h"

namespace {

using json = nlohmann::ordered_json; // keys stay in the order written

// Version 2 goes on past an item that a fault loses alone: the item is
// null in its place, and each fault's record names the item.
constexpr int document_version = 2;

// By text_end.
constexpr const char *end_names[] = {"mark", "inverse mark", "zero"};

void put(std::string_view s)
{
	out_data(s.data(), s.size());
}

// A piece is written whole, a fixed number of bytes, and the next one
// starts where its own text ends: each costs a move or three, whatever its
// length. Each kind has room for its longest text.
template <std::size_t size>
struct piece {
	char text[size];
	std::uint8_t length;
};
using numeral = piece<4>;    // a byte's number
using key_text = piece<16>;  // a key with the punctuation around it
using item_text = piece<48>; // a whole item, or its start

// The most bytes an item of a list may write, its comma included: a code
// of two parameters, each piece written whole.
constexpr std::size_t item_room = 1 + sizeof(item_text::text) + 2 * (1 + sizeof(numeral::text)) + 2;

template <std::size_t size>
piece<size> make_piece(const std::string &text)
{
	piece<size> p{};
	if (text.size() > size) {
		std::fprintf(stderr, "morvel: no room for the JSON piece %s\n", text.c_str());
		std::abort();
	}
	std::memcpy(p.text, text.data(), text.size());
	p.length = static_cast<std::uint8_t>(text.size());
	return p;
}

template <std::size_t size>
char *place(char *at, const piece<size> &p)
{
	std::memcpy(at, p.text, size);
	return at + p.length;
}

template <std::size_t size>
void put_piece(const piece<size> &p)
{
	out_data(p.text, p.length);
}

// A text's characters (1 to 127) as the library writes them in a string:
// each itself, or its escape. Most need none, so a text goes thirty-two
// or sixteen characters at a time wherever none of them does.
using escape = piece<8>;
constexpr std::size_t longest_escape = 6; // \u001f
// The room sixteen characters may take: each escape is written whole.
constexpr std::ptrdiff_t chunk_room = 16 * longest_escape + sizeof escape::text;

// Which of the characters (0 to 127, as a text holds them) the library
// escapes: the controls, '"' and '\\', and on a terminal DEL, which
// escaped_del holds then (else 255, which no character is). As signed
// bytes the first test is one instruction. make_escapes checks it against
// the library's own escapes.
typedef std::int8_t sixteen_signed __attribute__((vector_size(16)));

struct pieces_made {
	numeral byte[256];           // as the library writes the number
	item_text object_start[256]; // by start byte, made when first met
	item_text code[2][256];      // by list and code, made when first met
	item_text end[3];            // the end of a text, by text_end
	key_text exit_word[256];     // an exit's start, by word
	key_text exit_to[256];       // an exit's end and a comma, by destination
	key_text word, number, text, inverse, to, verb, noun, conditions, actions;
};

// A run's state: the escapes and pieces it makes at its start, and where
// the document stands.
struct json_run {
	// On a terminal every character from U+007F up is written as its \u
	// escape, so that no byte of the database can drive the terminal.
	bool ascii_only = false;
	escape escapes[128];
	sixteen_signed escaped_del;
	pieces_made pieces;
	int keys = 0, items = 0; // written so far: the document's keys, the list's items
	fault_log *faults = nullptr;
};

// Only the file name can hold bytes that are not UTF-8; they become U+FFFD.
void put_json(json_run &r, const json &j)
{
	put(j.dump(-1, ' ', r.ascii_only, json::error_handler_t::replace));
}

sixteen_bytes escaped_lanes(json_run &r, sixteen_bytes c)
{
	auto s = reinterpret_cast<sixteen_signed>(c);
	return reinterpret_cast<sixteen_bytes>((s < 32) | (s == '"') | (s == '\\') | (s == r.escaped_del));
}

bool is_escaped(json_run &r, int c)
{
	return c < 32 || c == '"' || c == '\\' || c >= (r.ascii_only ? 127 : 128);
}

// The escapes, and the check that the library escapes exactly the
// characters that both tests above name.
void make_escapes(json_run &r)
{
	r.escaped_del = r.ascii_only ? sixteen_signed{} + 127 : sixteen_signed{} - 1;
	for (int c = 0; c < 128; c++) {
		std::string text = json(std::string(1, static_cast<char>(c))).dump(-1, ' ', r.ascii_only);
		text = text.substr(1, text.size() - 2);
		sixteen_bytes lanes = escaped_lanes(r, sixteen_bytes{} + static_cast<std::uint8_t>(c));
		bool escaped = text != std::string(1, static_cast<char>(c));
		if (escaped != is_escaped(r, c) || escaped != any_lane(lanes) || text.size() > longest_escape) {
			std::fprintf(stderr, "morvel: the JSON library escapes character %d otherwise\n", c);
			std::abort();
		}
		r.escapes[c] = make_piece<sizeof escape::text>(text);
	}
}

// Encodes the text's characters from stored byte k on into out, as far as
// they fit before out_end, and returns where the encoding ends; k moves
// past them. The characters are decoded from the image on the way.
char *escape_text(json_run &r, const text_span &t, std::size_t &k, char *out, const char *out_end)
{
	const std::uint8_t *in = t.stored;
	std::size_t n = t.length;
	for (sixteen_bytes s[2], c[2]; k + 32 <= n && out_end - out >= 2 * chunk_room; k += 32) {
		std::memcpy(s, in + k, 32);
		c[0] = sixteen_chars(s[0]);
		c[1] = sixteen_chars(s[1]);
		std::memcpy(out, c, 32);
		if (!any_lane(escaped_lanes(r, c[0]) | escaped_lanes(r, c[1]))) {
			out += 32;
			continue;
		}
		for (int l = 0; l < 32; l++)
			out = place(out, r.escapes[c[l / 16][l % 16]]);
	}
	for (sixteen_bytes s; k + 16 <= n && out_end - out >= chunk_room; k += 16) {
		std::memcpy(&s, in + k, 16);
		sixteen_bytes c = sixteen_chars(s);
		std::memcpy(out, &c, 16);
		if (!any_lane(escaped_lanes(r, c))) {
			out += 16;
			continue;
		}
		for (int l = 0; l < 16; l++)
			out = place(out, r.escapes[c[l]]);
	}
	for (; k < n && out_end - out >= static_cast<std::ptrdiff_t>(sizeof escape::text); k++)
		out = place(out, r.escapes[text_char(in[k])]);
	return out;
}

// A build with the tests encodes every text a second time, by the library
// itself, and stops at once if the two differ.
#ifndef MORVEL_CHECK_ESCAPES
#define MORVEL_CHECK_ESCAPES 0
#endif
constexpr bool check_escapes = MORVEL_CHECK_ESCAPES;

void check_text(json_run &r, const text_span &t)
{
	std::string chars, mine(t.length * longest_escape + 16, '\0');
	for (std::size_t k = 0; k < t.length; k++)
		chars.push_back(static_cast<char>(text_char(t.stored[k])));
	std::size_t k = 0;
	mine.resize(
		static_cast<std::size_t>(escape_text(r, t, k, mine.data(), mine.data() + mine.size()) - mine.data()));
	if (k != t.length || "\"" + mine + "\"" != json(chars).dump(-1, ' ', r.ascii_only)) {
		std::fprintf(stderr, "morvel: a text's JSON differs from the library's\n");
		std::abort();
	}
}

void put_text(json_run &r, const text_span &t)
{
	if (check_escapes)
		check_text(r, t);
	put("\"");
	for (std::size_t k = 0; k < t.length;) {
		std::size_t room;
		char *at = out_data_room(out_space_limit, room);
		out_data_commit(static_cast<std::size_t>(escape_text(r, t, k, at, at + room) - at));
	}
	put("\"");
}

// A key in its place: the punctuation before it, the key, a colon.
key_text key_piece(const char *before, const char *key)
{
	return make_piece<sizeof key_text::text>(before + json(key).dump() + ":");
}

// A key and its number as one piece, and what follows them.
key_text joined(const key_text &key, const numeral &number, const char *after)
{
	std::string text(key.text, key.length);
	text.append(number.text, number.length);
	text += after;
	return make_piece<sizeof key_text::text>(text);
}

// Made once, at the start; an object start and a code, whose pieces cost
// the library an object each, only when the database holds them.
void make_pieces(json_run &r)
{
	for (int v = 0; v < 256; v++) {
		r.pieces.byte[v] = make_piece<sizeof numeral::text>(json(v).dump());
		r.pieces.object_start[v].length = 0;
		r.pieces.code[0][v].length = r.pieces.code[1][v].length = 0;
	}
	for (int e = 0; e < 3; e++)
		r.pieces.end[e] = make_piece<sizeof item_text::text>("]," + json("end").dump() + ":" +
		                                                     json(end_names[e]).dump() + "}");
	r.pieces.word = key_piece("{", "word");
	r.pieces.number = key_piece(",", "number");
	r.pieces.text = key_piece("{", "text");
	r.pieces.inverse = key_piece(",", "inverse");
	r.pieces.to = key_piece(",", "to");
	for (int v = 0; v < 256; v++) {
		r.pieces.exit_word[v] = joined(r.pieces.word, r.pieces.byte[v], "");
		r.pieces.exit_to[v] = joined(r.pieces.to, r.pieces.byte[v], "},");
	}
	r.pieces.verb = key_piece("{", "verb");
	r.pieces.noun = key_piece(",", "noun");
	r.pieces.conditions = key_piece(",", "conditions");
	r.pieces.actions = key_piece(",", "actions");
}

void make_object_start(json_run &r, int start)
{
	const char *state = start_state(start);
	r.pieces.object_start[start] = make_piece<sizeof item_text::text>(
		(state != nullptr ? json{{"state", state}} : json{{"location", start}}).dump());
}

// A code of a list: up to its parameters' "[", or with no parameters
// the whole code.
void make_code(json_run &r, int list, int code)
{
	const token_entry *row = token_row(code, list_bases[list]);
	json whole = {{"code", code},
	              {"name", row != nullptr ? json(row->name) : json(nullptr)},
	              {"parameters", json::array()}};
	std::string text = whole.dump();
	if (row != nullptr && row->parameters > 0)
		text.resize(text.size() - 2); // without "]}"
	r.pieces.code[list][code] = make_piece<sizeof item_text::text>(text);
}

const item_text &object_start_piece(json_run &r, int start)
{
	if (r.pieces.object_start[start].length == 0)
		make_object_start(r, start);
	return r.pieces.object_start[start];
}

const item_text &code_piece(json_run &r, int list, int code)
{
	if (r.pieces.code[list][code].length == 0) [[unlikely]]
		make_code(r, list, code);
	return r.pieces.code[list][code];
}

// The items of a list, comma between them, written straight into the
// output buffer as many at a time as surely fit: item(k, at) writes item
// k from at on and returns where it ends, in at most item_room bytes.
template <typename writer>
void put_items(std::size_t count, writer item)
{
	for (std::size_t k = 0; k < count;) {
		std::size_t room;
		char *start = out_data_room(out_space_limit, room), *at = start;
		const char *last = start + room - item_room;
		for (; k < count && at <= last; k++) {
			if (k > 0)
				*at++ = ',';
			at = item(k, at);
		}
		out_data_commit(static_cast<std::size_t>(at - start));
	}
}

// The document's keys one a line, the items of its lists one a line below.

void key(json_run &r, const char *name)
{
	put(r.keys++ > 0 ? ",\n  " : "{\n  ");
	put_json(r, name);
	put(": ");
}

void open_list(json_run &r, const char *name)
{
	key(r, name);
	put("[");
	r.items = 0;
}

void next_item(json_run &r)
{
	put(r.items++ > 0 ? ",\n    " : "\n    ");
}

void close_list(json_run &r)
{
	put(r.items > 0 ? "\n  ]" : "]");
}

void export_vocabulary(json_run &r)
{
	std::vector<word_item> words;
	bool whole = fetch_vocabulary(words);
	open_list(r, tables[table_vocabulary].key);
	std::string word;
	for (const word_item &w : words) {
		word.clear();
		for (std::uint8_t c : w.text)
			append_utf8(word, c);
		next_item(r);
		put_piece(r.pieces.word);
		put_json(r, word);
		put_piece(r.pieces.number);
		put_piece(r.pieces.byte[w.number]);
		put("}");
	}
	close_list(r);
	if (!whole)
		note_fault(*r.faults, tables[table_vocabulary].key, static_cast<int>(words.size()));
}

// A position within a text, as the library writes a number: those below
// a million (every text of a real game) two digits at a time from a table,
// in 32 bits; a text hundreds of thousands of characters long has
// thousands of them.
char *place_number(char *at, std::int64_t n)
{
	static constexpr char pairs[] =
		"0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
		"5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
	if (n < 0 || n >= 1000000)
		return std::to_chars(at, at + 20, n).ptr;
	auto v = static_cast<std::uint32_t>(n);
	int length = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : v < 100000 ? 5 : 6;
	char *end = at + length, *p = end;
	for (; v >= 100; v /= 100) {
		p -= 2;
		std::memcpy(p, pairs + v % 100 * 2, 2);
	}
	if (v >= 10)
		std::memcpy(p - 2, pairs + v * 2, 2);
	else
		p[-1] = static_cast<char>('0' + v);
	return end;
}

// A text ended by a stored 0 is its table's last; a text whose bytes leave
// the image is null.
void export_texts(json_run &r, const text_table &table)
{
	open_list(r, table.key);
	int stopped;
	bool whole = walk_texts_past(
		table, stopped,
		[&r](int, const text_span &t) {
			next_item(r);
			put_piece(r.pieces.text);
			put_text(r, t);
			put_piece(r.pieces.inverse);
			put("[");
			put_items(t.inverse.size(), [&t](std::size_t k, char *at) {
				*at++ = '[';
				at = place_number(at, t.inverse[k].first);
				*at++ = ',';
				at = place_number(at, t.inverse[k].second);
				*at++ = ']';
				return at;
			});
			put_piece(r.pieces.end[static_cast<int>(t.end)]);
		},
		[&r, &table](int n, const text_span &) {
			next_item(r);
			put("null");
			note_fault(*r.faults, table.key, n);
			return true;
		});
	close_list(r);
	if (!whole)
		note_fault(*r.faults, table.key, stopped);
}

// An exit is two pieces, one by its word and one by its destination with
// the comma after it, taken straight from the list's bytes; the last
// exit's comma is taken back.
void put_exits(json_run &r, const std::uint8_t *pairs, std::size_t count)
{
	for (std::size_t k = 0; k < count;) {
		std::size_t room;
		char *start = out_data_room(out_space_limit, room), *at = start;
		const char *last = start + room - 2 * sizeof(key_text::text);
		for (; k < count && at <= last; k++) {
			at = place(at, r.pieces.exit_word[pairs[2 * k]]);
			at = place(at, r.pieces.exit_to[pairs[2 * k + 1]]);
		}
		out_data_commit(static_cast<std::size_t>(at - start) - (k == count ? 1 : 0));
	}
}

void export_movement(json_run &r)
{
	const char *name = tables[table_movement].key;
	open_list(r, name);
	int stopped;
	bool whole = walk_exit_spans_past(
		stopped,
		[&r](int, const std::uint8_t *pairs, std::size_t exits) {
			next_item(r);
			put("[");
			put_exits(r, pairs, exits);
			put("]");
		},
		[&r, name](int j) {
			next_item(r);
			put("null");
			note_fault(*r.faults, name, j);
			return true;
		});
	close_list(r);
	if (!whole)
		note_fault(*r.faults, name, stopped);
}

void export_object_starts(json_run &r)
{
	const char *name = tables[table_object_starts].key;
	open_list(r, name);
	int stopped;
	bool whole = walk_object_starts(stopped, [&r](int, int start) {
		next_item(r);
		put_piece(object_start_piece(r, start));
	});
	close_list(r);
	if (!whole)
		note_fault(*r.faults, name, stopped);
}

// A list can be tens of thousands of codes long, and thousands of entries
// can share it: each code is its piece and the pieces of its parameters.
void put_tokens(json_run &r, const key_text &name, int list, const std::vector<token_item> &tokens)
{
	put_piece(name);
	put("[");
	put_items(tokens.size(), [&r, &tokens, list](std::size_t k, char *at) {
		const token_item &t = tokens[k];
		at = place(at, code_piece(r, list, t.code));
		int parameters = t.row != nullptr ? t.row->parameters : 0;
		for (int p = 0; p < parameters; p++) {
			if (p > 0)
				*at++ = ',';
			at = place(at, r.pieces.byte[t.parameters[p]]);
		}
		if (parameters > 0) {
			std::memcpy(at, "]}", 2);
			at += 2;
		}
		return at;
	});
	put("]");
}

// An entry with lists_read of them read to their end mark; the others are null.
void put_entry(json_run &r, const entry_item &entry, int lists)
{
	next_item(r);
	put_piece(r.pieces.verb);
	put_piece(r.pieces.byte[entry.verb]);
	put_piece(r.pieces.noun);
	put_piece(r.pieces.byte[entry.noun]);
	if (lists > 0) {
		put_tokens(r, r.pieces.conditions, 0, entry.conditions);
	} else {
		put_piece(r.pieces.conditions);
		put("null");
	}
	if (lists > 1) {
		put_tokens(r, r.pieces.actions, 1, entry.actions);
	} else {
		put_piece(r.pieces.actions);
		put("null");
	}
	put("}");
}

void export_entries(json_run &r, const entry_table &table)
{
	open_list(r, table.key);
	int stopped;
	bool whole = walk_entries_past(
		table, stopped, [&r](int, const entry_item &entry) { put_entry(r, entry, 2); },
		[&r, &table](int n, const entry_item &entry) {
			put_entry(r, entry, entry.lists_read);
			note_fault(*r.faults, table.key, n);
			return true;
		});
	close_list(r);
	if (!whole)
		note_fault(*r.faults, table.key, stopped);
}

void export_portable(json_run &r)
{
	const table_row &table = tables[table_portable];
	key(r, table.key);
	int portable;
	if (fetch_portable(portable)) {
		put_json(r, portable);
		return;
	}
	put("null");
	note_fault(*r.faults, table.key);
}

json color_json(int value)
{
	const char *name = color_name(value);
	return {{"number", value}, {"name", name != nullptr ? json(name) : json(nullptr)}};
}

// Read in the listing's order, text colour first.
void export_colors(json_run &r)
{
	key(r, tables[table_colors].key);
	int text, screen, border;
	if (fetch_colors(text, screen, border)) {
		put_json(r,
		         {{"border", color_json(border)}, {"screen", color_json(screen)}, {"text", color_json(text)}});
		return;
	}
	put("null");
	note_fault(*r.faults, tables[table_colors].key);
}

void export_errors(json_run &r)
{
	open_list(r, "errors");
	for (const fault_record &f : r.faults->records) {
		next_item(r);
		put_json(r, {{"table", f.table},
		             {"message", "Out-of-range pointer offset"},
		             {"offset", f.offset},
		             {"item", f.item >= 0 ? json(f.item) : json(nullptr)}});
	}
	close_list(r);
}

}

namespace {

json_run make_run(bool ascii_only)
{
	json_run r;
	r.ascii_only = ascii_only;
	make_escapes(r);
	make_pieces(r);
	return r;
}

// A run starts from the escapes and pieces of its form of output, made
// the first time that form is written and never changed after.
const json_run &made_run(bool ascii_only)
{
	if (ascii_only) {
		static const json_run ascii = make_run(true);
		return ascii;
	}
	static const json_run plain = make_run(false);
	return plain;
}

}

int export_json(const char *path)
{
	return run_view(path, [](const char *path, fault_log &faults) {
		// Its pieces are tens of kilobytes, kept off the stack.
		auto run = std::make_unique<json_run>(made_run(out_to_terminal()));
		json_run &r = *run;
		r.faults = &faults;
		key(r, "format");
		put_json(r, "morvel-database");
		key(r, "version");
		put_json(r, document_version);
		key(r, "file");
		put_json(r, last_component(path));
		key(r, "variant");
		put_json(r, "EDT" + std::to_string(screen_width));
		key(r, "screen_width");
		put_json(r, screen_width);
		key(r, "image");
		put_json(r, {{"file_offset", offset_header}, {"address", offset_data}, {"size", buffer_size}});

		export_vocabulary(r);
		for (const text_table &t : text_tables)
			export_texts(r, t);
		export_movement(r);
		export_object_starts(r);
		for (const entry_table &t : entry_tables)
			export_entries(r, t);
		export_portable(r);
		export_colors(r);
		export_errors(r);
		put("\n}\n");
	});
}
