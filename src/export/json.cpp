// morvel --json FILE: the whole database as one JSON document. Each item
// is encoded by the JSON library and written as soon as it is read, with
// only the punctuation between items written here, so that memory stays
// flat however long the document runs.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "../listing/decode.h"
#include "../writer/output.h"
#include "reader.h"
#include "views.h"

using json = nlohmann::ordered_json;   // keys stay in the order written

constexpr int document_version = 1;

// By text_end.
constexpr const char *end_names[] = {"mark", "inverse mark", "zero"};

static void put(std::string_view s)
{
	out_data(s.data(), s.size());
}

// Only the file name can hold bytes that are not UTF-8; they become U+FFFD.
static void put_json(const json &j)
{
	put(j.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The document's keys one a line, the items of its lists one a line below.
static int keys, items;

static void key(const char *name)
{
	put(keys++ > 0 ? ",\n  " : "{\n  ");
	put_json(name);
	put(": ");
}

static void open_list(const char *name)
{
	key(name);
	put("[");
	items = 0;
}

static void next_item()
{
	put(items++ > 0 ? ",\n    " : "\n    ");
}

static void close_list()
{
	put(items > 0 ? "\n  ]" : "]");
}

static void export_vocabulary()
{
	std::vector<word_item> words;
	bool whole = fetch_vocabulary(words);
	open_list("vocabulary");
	for (const word_item &w : words) {
		std::string word;
		for (std::uint8_t c : w.text)
			append_utf8(word, c);
		next_item();
		put_json({{"word", word}, {"number", w.number}});
	}
	close_list();
	if (!whole)
		note_fault("vocabulary");
}

// A text ended by a stored 0 is its table's last.
static void export_texts(const text_table &table)
{
	open_list(table.key);
	int count;
	text_item t;
	bool whole = fetch_byte(table.count_pos, count);
	for (int i = 0; whole && i < count; i++) {
		whole = fetch_text(table.pointer_pos, i, t);
		if (!whole)
			break;
		next_item();
		put_json({{"text", t.text}, {"inverse", t.inverse}, {"end", end_names[static_cast<int>(t.end)]}});
		if (t.end == text_end::zero)
			break;
	}
	close_list();
	if (!whole)
		note_fault(table.key);
}

static void export_movement()
{
	open_list("movement");
	offset_t r;
	int count;
	std::vector<exit_item> exits;
	bool whole = fetch_movement_start(r) && fetch_byte(hdr_locations, count);
	for (int j = 0; whole && j < count; j++) {
		whole = fetch_exits(r, exits);
		if (!whole)
			break;
		json list = json::array();
		for (const exit_item &x : exits)
			list.push_back({{"word", x.word}, {"to", x.to}});
		next_item();
		put_json(list);
	}
	close_list();
	if (!whole)
		note_fault("movement");
}

static void export_object_starts()
{
	open_list("object_starts");
	int address, count, start;
	bool whole = fetch_word(hdr_object_starts, address) && fetch_byte(hdr_objects, count);
	for (int j = 0; whole && j < count; j++) {
		whole = fetch_object_start(j, address - offset_data, start);
		if (!whole)
			break;
		const char *state = start_state(start);
		next_item();
		put_json(state != nullptr ? json{{"state", state}} : json{{"location", start}});
	}
	close_list();
	if (!whole)
		note_fault("object_starts");
}

// A list can be tens of thousands of codes long, and thousands of entries
// can share it. So the library writes each code's opening and each byte
// value once, and a code is put together from those pieces: the same text
// the library writes for it whole, without its cost per code.
struct token_pieces {
	std::string opening[2][256];   // by list and code: up to the parameters' "["
	std::string byte[256];
	bool made;
};
static token_pieces pieces;

static void make_pieces()
{
	for (int v = 0; v < 256; v++) {
		pieces.byte[v] = json(v).dump();
		for (int list = 0; list < 2; list++) {
			const token_entry *row = token_row(v, list_bases[list]);
			json whole = {{"code", v}, {"name", row != nullptr ? json(row->name) : json(nullptr)},
			              {"parameters", json::array()}};
			std::string text = whole.dump();
			pieces.opening[list][v] = text.substr(0, text.size() - 2);   // without "]}"
		}
	}
	pieces.made = true;
}

static void put_tokens(const char *name, int list, const std::vector<token_item> &tokens)
{
	if (!pieces.made)
		make_pieces();
	put_json(name);
	put(":[");
	for (std::size_t k = 0; k < tokens.size(); k++) {
		const token_item &t = tokens[k];
		if (k > 0)
			put(",");
		put(pieces.opening[list][t.code]);
		for (int p = 0; t.row != nullptr && p < t.row->parameters; p++) {
			if (p > 0)
				put(",");
			put(pieces.byte[t.parameters[p]]);
		}
		put("]}");
	}
	put("]");
}

static void export_entries(const entry_table &table)
{
	open_list(table.key);
	int stopped;
	bool whole = walk_entries(table, stopped, [](int, const entry_item &entry) {
		next_item();
		put("{");
		put_json("verb");
		put(":");
		put_json(entry.verb);
		put(",");
		put_json("noun");
		put(":");
		put_json(entry.noun);
		put(",");
		put_tokens("conditions", 0, entry.conditions);
		put(",");
		put_tokens("actions", 1, entry.actions);
		put("}");
	});
	close_list();
	if (!whole)
		note_fault(table.key);
}

static void export_portable()
{
	key("portable_objects");
	int portable;
	if (fetch_byte(hdr_portable, portable)) {
		put_json(portable);
		return;
	}
	put("null");
	note_fault("portable_objects");
}

static json color_json(int value)
{
	const char *name = color_name(value);
	return {{"number", value}, {"name", name != nullptr ? json(name) : json(nullptr)}};
}

// Read in the listing's order, text colour first.
static void export_colors()
{
	key("colors");
	int text, screen, border;
	if (fetch_byte(hdr_text_color, text) && fetch_byte(hdr_screen_color, screen) &&
	    fetch_byte(hdr_border_color, border)) {
		put_json({{"border", color_json(border)}, {"screen", color_json(screen)}, {"text", color_json(text)}});
		return;
	}
	put("null");
	note_fault("colors");
}

static void export_errors()
{
	open_list("errors");
	for (const fault_record &f : faults) {
		next_item();
		put_json({{"table", f.table}, {"message", "Out-of-range pointer offset"}, {"offset", f.offset}});
	}
	close_list();
}

int export_json(const char *path)
{
	open_database(path);
	faults.clear();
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
	out_finish();
	return faults.empty() ? 0 : 1;
}
