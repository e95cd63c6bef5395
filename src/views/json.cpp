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
#include <string>
#include <string_view>
#include <vector>

#include "../format/decode.h"
#include "../writer/output.h"
#include "../format/reader.h"
#include "views.h"

namespace {

using json = nlohmann::ordered_json;   // keys stay in the order written

// Version 2 goes on past an item that a fault loses alone: the item is
// null in its place, and each fault's record names the item.
constexpr int document_version = 2;

// By text_end.
constexpr const char *end_names[] = {"mark", "inverse mark", "zero"};

// On a terminal every character from U+007F up is written as its \u
// escape, so that no byte of the database can drive the terminal.
bool ascii_only;

void put(std::string_view s)
{
	out_data(s.data(), s.size());
}

// Only the file name can hold bytes that are not UTF-8; they become U+FFFD.
void put_json(const json &j)
{
	put(j.dump(-1, ' ', ascii_only, json::error_handler_t::replace));
}

// A piece is written whole, a fixed number of bytes, and the next one
// starts where its own text ends: each costs a move or three, whatever its
// length. Each kind has room for its longest text.
template <std::size_t size>
struct piece {
	char text[size];
	std::uint8_t length;
};
using numeral = piece<4>;       // a byte's number
using key_text = piece<16>;     // a key with the punctuation around it
using item_text = piece<48>;    // a whole item, or its start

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
escape escapes[128];
constexpr std::size_t longest_escape = 6;    // \u001f
// The room sixteen characters may take: each escape is written whole.
constexpr std::ptrdiff_t chunk_room = 16 * longest_escape + sizeof escape::text;

// Which of the characters (0 to 127, as a text holds them) the library
// escapes: the controls, '"' and '\\', and on a terminal DEL, which
// escaped_del holds then (else 255, which no character is). As signed
// bytes the first test is one instruction. make_escapes checks it against
// the library's own escapes.
typedef std::int8_t sixteen_signed __attribute__((vector_size(16)));
sixteen_signed escaped_del;

sixteen_bytes escaped_lanes(sixteen_bytes c)
{
	auto s = reinterpret_cast<sixteen_signed>(c);
	return reinterpret_cast<sixteen_bytes>((s < 32) | (s == '"') | (s == '\\') | (s == escaped_del));
}

bool is_escaped(int c)
{
	return c < 32 || c == '"' || c == '\\' || c >= (ascii_only ? 127 : 128);
}

// The escapes, and the check that the library escapes exactly the
// characters that both tests above name.
void make_escapes()
{
	escaped_del = ascii_only ? sixteen_signed{} + 127 : sixteen_signed{} - 1;
	for (int c = 0; c < 128; c++) {
		std::string text = json(std::string(1, static_cast<char>(c))).dump(-1, ' ', ascii_only);
		text = text.substr(1, text.size() - 2);
		sixteen_bytes lanes = escaped_lanes(sixteen_bytes{} + static_cast<std::uint8_t>(c));
		bool escaped = text != std::string(1, static_cast<char>(c));
		if (escaped != is_escaped(c) || escaped != any_lane(lanes) || text.size() > longest_escape) {
			std::fprintf(stderr, "morvel: the JSON library escapes character %d otherwise\n", c);
			std::abort();
		}
		escapes[c] = make_piece<sizeof escape::text>(text);
	}
}

// Encodes the text's characters from stored byte k on into out, as far as
// they fit before out_end, and returns where the encoding ends; k moves
// past them. The characters are decoded from the image on the way.
char *escape_text(const text_span &t, std::size_t &k, char *out, const char *out_end)
{
	const std::uint8_t *in = t.stored;
	std::size_t n = t.length;
	for (sixteen_bytes s[2], c[2]; k + 32 <= n && out_end - out >= 2 * chunk_room; k += 32) {
		std::memcpy(s, in + k, 32);
		c[0] = sixteen_chars(s[0]);
		c[1] = sixteen_chars(s[1]);
		std::memcpy(out, c, 32);
		if (!any_lane(escaped_lanes(c[0]) | escaped_lanes(c[1]))) {
			out += 32;
			continue;
		}
		for (int l = 0; l < 32; l++)
			out = place(out, escapes[c[l / 16][l % 16]]);
	}
	for (sixteen_bytes s; k + 16 <= n && out_end - out >= chunk_room; k += 16) {
		std::memcpy(&s, in + k, 16);
		sixteen_bytes c = sixteen_chars(s);
		std::memcpy(out, &c, 16);
		if (!any_lane(escaped_lanes(c))) {
			out += 16;
			continue;
		}
		for (int l = 0; l < 16; l++)
			out = place(out, escapes[c[l]]);
	}
	for (; k < n && out_end - out >= static_cast<std::ptrdiff_t>(sizeof escape::text); k++)
		out = place(out, escapes[text_char(in[k])]);
	return out;
}

// A build with the tests encodes every text a second time, by the library
// itself, and stops at once if the two differ.
#ifndef MORVEL_CHECK_ESCAPES
#define MORVEL_CHECK_ESCAPES 0
#endif
constexpr bool check_escapes = MORVEL_CHECK_ESCAPES;

void check_text(const text_span &t)
{
	std::string chars, mine(t.length * longest_escape + 16, '\0');
	for (std::size_t k = 0; k < t.length; k++)
		chars.push_back(static_cast<char>(text_char(t.stored[k])));
	std::size_t k = 0;
	mine.resize(static_cast<std::size_t>(escape_text(t, k, mine.data(), mine.data() + mine.size()) - mine.data()));
	if (k != t.length || "\"" + mine + "\"" != json(chars).dump(-1, ' ', ascii_only)) {
		std::fprintf(stderr, "morvel: a text's JSON differs from the library's\n");
		std::abort();
	}
}

void put_text(const text_span &t)
{
	if (check_escapes)
		check_text(t);
	put("\"");
	for (std::size_t k = 0; k < t.length;) {
		std::size_t room;
		char *at = out_data_room(out_space_limit, room);
		out_data_commit(static_cast<std::size_t>(escape_text(t, k, at, at + room) - at));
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

struct pieces_made {
	numeral byte[256];                // as the library writes the number
	item_text object_start[256];      // by start byte, made when first met
	item_text code[2][256];           // by list and code, made when first met
	item_text end[3];                 // the end of a text, by text_end
	key_text exit_word[256];          // an exit's start, by word
	key_text exit_to[256];            // an exit's end and a comma, by destination
	key_text word, number, text, inverse, to, verb, noun, conditions, actions;
};
pieces_made pieces;

// Made once, at the start; an object start and a code, whose pieces cost
// the library an object each, only when the database holds them.
void make_pieces()
{
	for (int v = 0; v < 256; v++) {
		pieces.byte[v] = make_piece<sizeof numeral::text>(json(v).dump());
		pieces.object_start[v].length = 0;
		pieces.code[0][v].length = pieces.code[1][v].length = 0;
	}
	for (int e = 0; e < 3; e++)
		pieces.end[e] = make_piece<sizeof item_text::text>("]," + json("end").dump() + ":" + json(end_names[e]).dump() + "}");
	pieces.word = key_piece("{", "word");
	pieces.number = key_piece(",", "number");
	pieces.text = key_piece("{", "text");
	pieces.inverse = key_piece(",", "inverse");
	pieces.to = key_piece(",", "to");
	for (int v = 0; v < 256; v++) {
		pieces.exit_word[v] = joined(pieces.word, pieces.byte[v], "");
		pieces.exit_to[v] = joined(pieces.to, pieces.byte[v], "},");
	}
	pieces.verb = key_piece("{", "verb");
	pieces.noun = key_piece(",", "noun");
	pieces.conditions = key_piece(",", "conditions");
	pieces.actions = key_piece(",", "actions");
}

void make_object_start(int start)
{
	const char *state = start_state(start);
	pieces.object_start[start] = make_piece<sizeof item_text::text>(
		(state != nullptr ? json{{"state", state}} : json{{"location", start}}).dump());
}

// A code of a list: up to its parameters' "[", or with no parameters
// the whole code.
void make_code(int list, int code)
{
	const token_entry *row = token_row(code, list_bases[list]);
	json whole = {{"code", code}, {"name", row != nullptr ? json(row->name) : json(nullptr)},
	              {"parameters", json::array()}};
	std::string text = whole.dump();
	if (row != nullptr && row->parameters > 0)
		text.resize(text.size() - 2);   // without "]}"
	pieces.code[list][code] = make_piece<sizeof item_text::text>(text);
}

const item_text &object_start_piece(int start)
{
	if (pieces.object_start[start].length == 0)
		make_object_start(start);
	return pieces.object_start[start];
}

const item_text &code_piece(int list, int code)
{
	if (pieces.code[list][code].length == 0) [[unlikely]]
		make_code(list, code);
	return pieces.code[list][code];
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
int keys, items;

void key(const char *name)
{
	put(keys++ > 0 ? ",\n  " : "{\n  ");
	put_json(name);
	put(": ");
}

void open_list(const char *name)
{
	key(name);
	put("[");
	items = 0;
}

void next_item()
{
	put(items++ > 0 ? ",\n    " : "\n    ");
}

void close_list()
{
	put(items > 0 ? "\n  ]" : "]");
}

void export_vocabulary()
{
	std::vector<word_item> words;
	bool whole = fetch_vocabulary(words);
	open_list(tables[table_vocabulary].key);
	std::string word;
	for (const word_item &w : words) {
		word.clear();
		for (std::uint8_t c : w.text)
			append_utf8(word, c);
		next_item();
		put_piece(pieces.word);
		put_json(word);
		put_piece(pieces.number);
		put_piece(pieces.byte[w.number]);
		put("}");
	}
	close_list();
	if (!whole)
		note_fault(tables[table_vocabulary].key, static_cast<int>(words.size()));
}

// A position within a text, as the library writes a number: those below
// a million (every text of a real game) two digits at a time from a table,
// in 32 bits; a text hundreds of thousands of characters long has
// thousands of them.
char *place_number(char *at, std::int64_t n)
{
	static constexpr char pairs[] = "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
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
void export_texts(const text_table &table)
{
	open_list(table.key);
	int stopped;
	bool whole = walk_texts_past(table, stopped, [](int, const text_span &t) {
		next_item();
		put_piece(pieces.text);
		put_text(t);
		put_piece(pieces.inverse);
		put("[");
		put_items(t.inverse.size(), [&t](std::size_t k, char *at) {
			*at++ = '[';
			at = place_number(at, t.inverse[k].first);
			*at++ = ',';
			at = place_number(at, t.inverse[k].second);
			*at++ = ']';
			return at;
		});
		put_piece(pieces.end[static_cast<int>(t.end)]);
	}, [&table](int n, const text_span &) {
		next_item();
		put("null");
		note_fault(table.key, n);
		return true;
	});
	close_list();
	if (!whole)
		note_fault(table.key, stopped);
}

// An exit is two pieces, one by its word and one by its destination with
// the comma after it, taken straight from the list's bytes; the last
// exit's comma is taken back.
void put_exits(const std::uint8_t *pairs, std::size_t count)
{
	for (std::size_t k = 0; k < count;) {
		std::size_t room;
		char *start = out_data_room(out_space_limit, room), *at = start;
		const char *last = start + room - 2 * sizeof(key_text::text);
		for (; k < count && at <= last; k++) {
			at = place(at, pieces.exit_word[pairs[2 * k]]);
			at = place(at, pieces.exit_to[pairs[2 * k + 1]]);
		}
		out_data_commit(static_cast<std::size_t>(at - start) - (k == count ? 1 : 0));
	}
}

void export_movement()
{
	const char *name = tables[table_movement].key;
	open_list(name);
	int stopped;
	bool whole = walk_exit_spans_past(stopped, [](int, const std::uint8_t *pairs, std::size_t exits) {
		next_item();
		put("[");
		put_exits(pairs, exits);
		put("]");
	}, [name](int j) {
		next_item();
		put("null");
		note_fault(name, j);
		return true;
	});
	close_list();
	if (!whole)
		note_fault(name, stopped);
}

void export_object_starts()
{
	const char *name = tables[table_object_starts].key;
	open_list(name);
	int stopped;
	bool whole = walk_object_starts(stopped, [](int, int start) {
		next_item();
		put_piece(object_start_piece(start));
	});
	close_list();
	if (!whole)
		note_fault(name, stopped);
}

// A list can be tens of thousands of codes long, and thousands of entries
// can share it: each code is its piece and the pieces of its parameters.
void put_tokens(const key_text &name, int list, const std::vector<token_item> &tokens)
{
	put_piece(name);
	put("[");
	put_items(tokens.size(), [&tokens, list](std::size_t k, char *at) {
		const token_item &t = tokens[k];
		at = place(at, code_piece(list, t.code));
		int parameters = t.row != nullptr ? t.row->parameters : 0;
		for (int p = 0; p < parameters; p++) {
			if (p > 0)
				*at++ = ',';
			at = place(at, pieces.byte[t.parameters[p]]);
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
void put_entry(const entry_item &entry, int lists)
{
	next_item();
	put_piece(pieces.verb);
	put_piece(pieces.byte[entry.verb]);
	put_piece(pieces.noun);
	put_piece(pieces.byte[entry.noun]);
	if (lists > 0) {
		put_tokens(pieces.conditions, 0, entry.conditions);
	} else {
		put_piece(pieces.conditions);
		put("null");
	}
	if (lists > 1) {
		put_tokens(pieces.actions, 1, entry.actions);
	} else {
		put_piece(pieces.actions);
		put("null");
	}
	put("}");
}

void export_entries(const entry_table &table)
{
	open_list(table.key);
	int stopped;
	bool whole = walk_entries_past(table, stopped, [](int, const entry_item &entry) { put_entry(entry, 2); },
	                               [&table](int n, const entry_item &entry) {
		put_entry(entry, entry.lists_read);
		note_fault(table.key, n);
		return true;
	});
	close_list();
	if (!whole)
		note_fault(table.key, stopped);
}

void export_portable()
{
	const table_row &table = tables[table_portable];
	key(table.key);
	int portable;
	if (fetch_portable(portable)) {
		put_json(portable);
		return;
	}
	put("null");
	note_fault(table.key);
}

json color_json(int value)
{
	const char *name = color_name(value);
	return {{"number", value}, {"name", name != nullptr ? json(name) : json(nullptr)}};
}

// Read in the listing's order, text colour first.
void export_colors()
{
	key(tables[table_colors].key);
	int text, screen, border;
	if (fetch_colors(text, screen, border)) {
		put_json({{"border", color_json(border)}, {"screen", color_json(screen)}, {"text", color_json(text)}});
		return;
	}
	put("null");
	note_fault(tables[table_colors].key);
}

void export_errors()
{
	open_list("errors");
	for (const fault_record &f : faults) {
		next_item();
		put_json({{"table", f.table}, {"message", "Out-of-range pointer offset"}, {"offset", f.offset},
		          {"item", f.item >= 0 ? json(f.item) : json(nullptr)}});
	}
	close_list();
}

}

int export_json(const char *path)
{
	return run_view(path, [](const char *path) {
		ascii_only = out_to_terminal();
		make_escapes();
		make_pieces();
		keys = 0;
		key("format");
		put_json("morvel-database");
		key("version");
		put_json(document_version);
		key("file");
		put_json(last_component(path));
		key("variant");
		put_json("EDT" + std::to_string(screen_width));
		key("screen_width");
		put_json(screen_width);
		key("image");
		put_json({{"file_offset", offset_header}, {"address", offset_data}, {"size", buffer_size}});

		export_vocabulary();
		for (const text_table &t : text_tables)
			export_texts(t);
		export_movement();
		export_object_starts();
		for (const entry_table &t : entry_tables)
			export_entries(t);
		export_portable();
		export_colors();
		export_errors();
		put("\n}\n");
	});
}
