// morvel --source FILE: the whole database in the game language, the one
// form that builds back to the same tables. Readable where it can be
// (words by their text, codes by name, inverse stretches in braces, texts
// wrapped), exact always: whatever plain text cannot say is escaped. A
// table that cannot be read to its end gets a comment where reading
// stopped and placeholders up to its count, so that numbering holds; an
// item whose own pointer or list leaves the image is a placeholder with a
// comment, and the items after it are read through their own pointers.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../format/decode.h"
#include "../format/reader.h"
#include "../format/words.h"
#include "../game/grammar.h"
#include "../game/source_names.h"
#include "../image/digest.h"
#include "../judge/refs.h"
#include "../writer/output.h"
#include "views.h"

// Text lines stay within this many columns where a blank allows a break.
namespace {

constexpr std::size_t source_width = 78;

// Everything written is printable ASCII or a line's end, escapes having
// taken the rest, so the listing's own inline calls serve, terminal or not.
void put(std::string_view s)
{
	out_run(s.data(), s.size());
}

// A number after a mark of one character.
std::string decimal(int n, const char *mark)
{
	char text[16];
	int length = std::snprintf(text, sizeof text, "%s%d", mark, n);
	return std::string(text, static_cast<std::size_t>(length));
}

// What is the same for every source: " N" for every byte value, the
// parameters and destinations of lines; and each code's line opening, by
// list and code: its keyword and its name, or its number for a code that
// names nothing in its own list.
struct source_forms {
	std::string spaced_numbers[256];
	std::string openings[2][256];
};

source_forms make_forms()
{
	source_forms f;
	for (int n = 0; n < 256; n++)
		f.spaced_numbers[n] = decimal(n, " ");
	constexpr builder::line_id lines[] = {builder::line_if, builder::line_do};
	constexpr int named[] = {action_base, token_rows - action_base};
	for (int list = 0; list < 2; list++) {
		std::string keyword = "  " + std::string(builder::line_kinds[lines[list]].keyword) + " ";
		for (int code = 0; code < 256; code++) {
			const token_entry *row = token_row(code, list_bases[list]);
			f.openings[list][code] =
				keyword +
				(code < named[list] && row != nullptr ? std::string(row->name) : std::to_string(code));
		}
	}
	return f;
}

const source_forms &forms()
{
	static const source_forms made = make_forms();
	return made;
}

// Texts are rendered once for each place and width of head: many items
// can share one text, and a shared text can be long. The memo is bounded,
// past which texts are rendered each time.
struct rendered_text {
	std::string lines;
	text_end end;
};
constexpr std::size_t rendered_limit = std::size_t{64} << 20;

// A run of the source: the items' names, with --names or --names-from,
// which their lines and every reference to them use in place of their
// numbers; how each word is written; the texts rendered; the faults met.
struct source_run {
	fault_log *faults = nullptr;
	bool naming = false;
	const char *names_from = nullptr;
	source_names names;
	// Words: how each is written, and how a number is named where it is used.
	std::string word_refs[256];     // by number: the field that names it
	std::string exit_openings[256]; // "  exit " and the word
	std::map<std::pair<offset_t, std::size_t>, rendered_text> rendered;
	std::size_t rendered_bytes = 0;
};

// A reference to item n of a kind: " @name" when it has one, else " N".
void put_reference(const source_run &r, const std::vector<std::string> &named, int n)
{
	std::size_t k = static_cast<std::size_t>(n);
	if (r.naming && k < named.size() && !named[k].empty()) {
		put(" ");
		put(named[k]);
	} else {
		put(forms().spaced_numbers[n]);
	}
}

// An item's line opening: its keyword, then its name or its number.
std::string item_head(const source_run &r, const char *keyword, const std::vector<std::string> &named, int n)
{
	std::size_t k = static_cast<std::size_t>(n);
	if (r.naming && k < named.size() && !named[k].empty())
		return std::string(keyword) + " " + named[k];
	return std::string(keyword) + " " + std::to_string(n);
}

void append_hex(std::string &out, int byte)
{
	static constexpr char digits[] = "0123456789abcdef";
	out += "\\x";
	out.push_back(digits[byte >> 4 & 15]);
	out.push_back(digits[byte & 15]);
}

// Where reading stopped, as a comment, and the fault on standard error;
// at is that of a fault met earlier, noted now that its place has come.
void stopped(source_run &r, const char *table, const char *what, offset_t at = fault_at)
{
	char line[160];
	std::snprintf(line, sizeof line,
	              "# %s could not be read from here on: out-of-range pointer at image offset %" PRId64 "\n", what,
	              at);
	put(line);
	note_fault(*r.faults, table, -1, at);
}

// An item that a fault loses alone, as a comment before its placeholder.
void lost(source_run &r, const char *table, const std::string &what, offset_t at = fault_at)
{
	put("# " + what + " could not be read: out-of-range pointer at image offset " + std::to_string(at) + "\n");
	note_fault(*r.faults, table, -1, at);
}

// A line of a setting: its keyword, a name if it has one, its value.
std::string setting(builder::line_id line, int value, const std::string &name = "")
{
	std::string out(builder::line_kinds[line].keyword);
	out += ' ';
	if (!name.empty())
		out += name + " ";
	out += std::to_string(value);
	out += '\n';
	return out;
}

void write_settings(source_run &r)
{
	int text, screen, border, portable;
	if (fetch_colors(text, screen, border)) {
		put(setting(builder::line_text_color, text) + setting(builder::line_screen_color, screen) +
		    setting(builder::line_border_color, border));
	} else {
		stopped(r, tables[table_colors].key, "The colours");
	}
	if (fetch_portable(portable))
		put(setting(builder::line_portable, portable));
	else
		stopped(r, tables[table_portable].key, "The number of portable objects");
	std::string flags;
	for (int n = 0; r.naming && n < 256; n++)
		if (!r.names.flags[static_cast<std::size_t>(n)].empty())
			flags += setting(builder::line_flag, n, r.names.flags[static_cast<std::size_t>(n)]);
	if (!flags.empty())
		put("\n" + flags);
}

// A number goes by the text of its first word, unless that text leads
// back to another number (an earlier word of the same text) or reads as
// a number itself; then as "=N".
void name_numbers(source_run &r, const std::vector<word_item> &words)
{
	std::array<int, 256> first = first_of_numbers(words);
	std::vector<std::size_t> text_first = first_of_texts(words);
	for (int n = 0; n < 256; n++) {
		r.word_refs[n] = decimal(n, "=");
		if (first[n] < 0)
			continue;
		std::size_t k = static_cast<std::size_t>(first[n]);
		std::string f = word_field(words[k].text);
		bool numeric = f.size() > 1 && f[0] == '=' && f.find_first_not_of("0123456789", 1) == std::string::npos;
		if (!numeric && words[text_first[k]].number == n)
			r.word_refs[n] = f;
	}
	for (int n = 0; n < 256; n++)
		r.exit_openings[n] = "  " + std::string(tables[table_movement].keyword) + " " + r.word_refs[n];
}

void write_vocabulary(source_run &r)
{
	std::vector<word_item> words;
	bool whole = fetch_vocabulary(words);
	put("\n");
	for (const word_item &w : words)
		put(std::string(tables[table_vocabulary].keyword) + " " + word_field(w.text) + " " +
		    std::to_string(w.number) + "\n");
	if (!whole) {
		stopped(r, tables[table_vocabulary].key, "The vocabulary");
		put("word * 255\n");
		words.push_back({{'*', ' ', ' ', ' '}, 255});
	}
	name_numbers(r, words);
}

bool normal_blank(const text_item &t, const std::vector<bool> &inverse, std::size_t i)
{
	return t.text[i] == ' ' && !inverse[i];
}

// A text after its item's head: escaped, inverse stretches in braces,
// wrapped at blanks that a "+" line gives back, its end written last
// unless it is the normal end mark.
std::string render_text(std::size_t head, const text_item &t)
{
	std::size_t n = t.text.size();
	std::vector<bool> inverse(n, false);
	for (const auto &[from, to] : t.inverse)
		for (std::int64_t i = from; i < to; i++)
			inverse[static_cast<std::size_t>(i)] = true;
	std::string body;
	std::vector<std::size_t> breaks; // places in body of blanks a line may end at
	bool marked = false;
	for (std::size_t i = 0; i < n; i++) {
		if (inverse[i] != marked) {
			body.push_back(marked ? '}' : '{');
			marked = inverse[i];
		}
		int c = static_cast<unsigned char>(t.text[i]);
		if (normal_blank(t, inverse, i) && i > 0 && i + 1 < n && !normal_blank(t, inverse, i - 1) &&
		    !normal_blank(t, inverse, i + 1))
			breaks.push_back(body.size());
		if (c == '\\' || c == '{' || c == '}') {
			body.push_back('\\');
			body.push_back(static_cast<char>(c));
		} else if (c < ' ' || c == 127 || (c == ' ' && !inverse[i] && (i == 0 || i + 1 == n)) ||
		           (c == '@' && i == 0 && n > 1 && std::isalpha(static_cast<unsigned char>(t.text[1])))) {
			// an '@' and a letter first would read as the item's name
			append_hex(body, c);
		} else {
			body.push_back(static_cast<char>(c));
		}
	}
	if (marked)
		body.push_back('}');
	if (t.end == text_end::zero)
		body += "\\0";
	else if (t.end == text_end::inverse_mark)
		body += "\\i";
	if (body.empty())
		return "\n";
	std::string out = " ";
	std::size_t start = 0, room = source_width > head + 1 ? source_width - head - 1 : 1;
	for (std::size_t k = 0; k < breaks.size();) {
		if (body.size() - start <= room)
			break;
		std::size_t cut = std::string_view::npos;
		for (; k < breaks.size() && (breaks[k] - start <= room || cut == std::string_view::npos); k++)
			cut = breaks[k];
		out.append(body, start, cut - start);
		out += "\n+ ";
		start = cut + 1;
		room = source_width - 2;
	}
	out.append(body, start);
	out += "\n";
	return out;
}

struct text_section {
	const char *keyword, *table, *what;
	int pointer_pos, count_pos;
	std::vector<std::string> source_names::*names;
};

constexpr text_section text_section_of(table_id t, const char *what, std::vector<std::string> source_names::*names)
{
	return {tables[t].keyword, tables[t].key, what, tables[t].address_pos, tables[t].count_pos, names};
}

constexpr text_section message_table = text_section_of(table_messages, "The messages", &source_names::messages);
constexpr text_section system_table =
	text_section_of(table_system_messages, "The AdventureWriter messages", &source_names::systems);

// One text of a table read after another, in step with a table of the
// same count; after a text ended by a stored 0 the rest are counted only.
struct text_reader {
	const text_section *table;
	text_cursor cursor;
	bool whole = true, ended = false;
	text_span span = {};
	rendered_text fresh = {};
};

text_reader reader_of(const text_section &table, int count = -1)
{
	return {&table, {{table.table, table.pointer_pos, table.count_pos}, count}};
}

// Text i after a head of this width, or null when it has none to write.
const rendered_text *next_text(source_run &r, text_reader &texts, int i, std::size_t head)
{
	if (!texts.whole || texts.ended)
		return nullptr;
	step s = next_start(texts.cursor);
	if (s == step::end)
		return nullptr;
	if (s == step::fault) {
		texts.whole = false;
		stopped(r, texts.table->table, texts.table->what);
		return nullptr;
	}
	auto found = r.rendered.find({texts.cursor.start, head});
	if (found != r.rendered.end()) {
		texts.ended = found->second.end == text_end::zero;
		return &found->second;
	}
	if (read_text(texts.cursor, texts.span) == step::lost) {
		lost(r, texts.table->table,
		     "The text of " + std::string(texts.table->keyword) + " " + std::to_string(i));
		return nullptr;
	}
	text_item t;
	decode_text(texts.span, true, t);
	texts.fresh = {render_text(head, t), t.end};
	if (r.rendered_bytes + texts.fresh.lines.size() > rendered_limit)
		return &texts.fresh;
	r.rendered_bytes += texts.fresh.lines.size();
	return &(r.rendered[{texts.cursor.start, head}] = texts.fresh);
}

void write_item(source_run &r, const std::string &head, text_reader &texts, int i)
{
	const rendered_text *t = next_text(r, texts, i, head.size()); // a comment first, if it cannot be read
	put(head);
	put(t != nullptr ? std::string_view(t->lines) : "\n");
}

void write_texts(source_run &r, const text_section &table)
{
	put("\n");
	text_reader texts = reader_of(table);
	if (!open(texts.cursor)) {
		stopped(r, table.table, table.what);
		return;
	}
	for (int i = 0; i < texts.cursor.count; i++)
		write_item(r, item_head(r, table.keyword, r.names.*table.names, i), texts, i);
}

constexpr text_section location_table =
	text_section_of(table_locations, "The location descriptions", &source_names::locations);
constexpr text_section object_table = text_section_of(table_objects, "The object descriptions", &source_names::objects);

// Each location's exits are read in step with its description, each list
// that a fault loses noted where its location comes.
void write_locations(source_run &r)
{
	const char *movement = tables[table_movement].key;
	exit_cursor exits;
	int count;
	bool opened = open(exits);
	offset_t fault = fault_at;
	if (!fetch_count(table_locations, count)) {
		put("\n");
		stopped(r, location_table.table, "The locations");
		stopped(r, movement, "The movement table", fault);
		return;
	}
	if (!opened)
		stopped(r, movement, "The movement table", fault);
	text_reader texts = reader_of(location_table, count);
	exit_span list{};
	for (int j = 0; j < count; j++) {
		step s = next(exits, list);
		fault = fault_at;
		put("\n");
		write_item(r, item_head(r, location_table.keyword, r.names.locations, j), texts, j);
		if (s == step::lost) {
			put("  ");
			lost(r, movement, "The exits of location " + std::to_string(j), fault);
		} else if (s == step::fault && opened && exits.j == j) {
			put("  ");
			stopped(r, movement, "The movement table", fault);
		}
		if (s != step::item)
			continue;
		for (std::size_t k = 0; k < list.count; k++) {
			put(r.exit_openings[list.pairs[2 * k]]);
			put_reference(r, r.names.locations, list.pairs[2 * k + 1]);
			put("\n");
		}
	}
}

void write_objects(source_run &r)
{
	const char *starts_key = tables[table_object_starts].key;
	start_cursor starts;
	int count, start;
	bool readable = open(starts); // the address, then the count the objects share
	offset_t fault = fault_at;
	put("\n");
	if (!fetch_count(table_objects, count)) {
		stopped(r, object_table.table, "The objects");
		stopped(r, starts_key, "The object starts", fault);
		return;
	}
	if (!readable)
		stopped(r, starts_key, "The object starts", fault);
	text_reader texts = reader_of(object_table, count);
	for (int j = 0; j < count; j++) {
		start = 252; // the placeholder of a start that cannot be read: not created
		if (readable && next(starts, start) != step::item) {
			stopped(r, starts_key, "The object starts");
			readable = false;
			start = 252;
		}
		const char *state = start_word(start);
		std::string where = state != nullptr ? state : std::to_string(start);
		std::size_t at = static_cast<std::size_t>(start);
		if (r.naming && start < 252 && at < r.names.locations.size() && !r.names.locations[at].empty())
			where = r.names.locations[at];
		write_item(r, item_head(r, object_table.keyword, r.names.objects, j) + " " + where, texts, j);
	}
}

// The names a parameter of each kind may use; a plain number has none.
struct named_parameter {
	param_kind kind;
	std::vector<std::string> source_names::*names;
};

// clang-format off
constexpr named_parameter named_parameters[] = {
	{param_kind::location, &source_names::locations},
	{param_kind::object,   &source_names::objects},
	{param_kind::message,  &source_names::messages},
	{param_kind::flag,     &source_names::flags},
};
// clang-format on

const std::vector<std::string> &named_of(const source_run &r, param_kind kind)
{
	static const std::vector<std::string> none;
	for (const named_parameter &n : named_parameters)
		if (n.kind == kind)
			return r.names.*n.names;
	return none;
}

void write_tokens(const source_run &r, int list, const std::vector<token_item> &tokens)
{
	for (const token_item &t : tokens) {
		put(forms().openings[list][t.code]);
		for (int p = 0; t.row != nullptr && p < t.row->parameters; p++)
			put_reference(r, named_of(r, parameter_kind(t.row, p)), t.parameters[p]);
		put("\n");
	}
}

struct entry_section {
	const char *keyword, *table, *what;
	int pointer_pos;
};

constexpr entry_section entry_section_of(table_id t, const char *what)
{
	return {tables[t].keyword, tables[t].key, what, tables[t].address_pos};
}

constexpr entry_section entry_sections[] = {
	entry_section_of(table_actions, "The vocabulary action table"),
	entry_section_of(table_statuses, "The status table"),
};

void write_entry(const source_run &r, const char *keyword, const entry_item &entry, int lists)
{
	put(std::string("\n") + keyword + " " + r.word_refs[entry.verb] + " " + r.word_refs[entry.noun] + "\n");
	if (lists > 0)
		write_tokens(r, 0, entry.conditions);
	if (lists > 1)
		write_tokens(r, 1, entry.actions);
}

// An entry whose lists leave the image keeps its words and the conditions
// that read to their end mark.
void write_entries(source_run &r, const entry_section &table)
{
	int stopped_at_entry;
	bool whole = walk_entries_past(
		{table.table, table.pointer_pos}, stopped_at_entry,
		[&r, &table](int, const entry_item &entry) { write_entry(r, table.keyword, entry, 2); },
		[&r, &table](int n, const entry_item &entry) {
			write_entry(r, table.keyword, entry, entry.lists_read);
			lost(r, table.table,
		             std::string(entry.lists_read == 0 ? "The if and do lines" : "The do lines") + " of " +
		                     table.keyword + " entry " + std::to_string(n));
			return true;
		});
	if (!whole) {
		put("\n");
		stopped(r, table.table, table.what);
	}
}

// The file's name as a comment can hold it: control bytes escaped.
std::string shown_name(const char *path)
{
	std::string name;
	for (const char *c = last_component(path); *c != '\0'; c++)
		if (static_cast<unsigned char>(*c) >= ' ' && *c != 127)
			name.push_back(*c);
		else
			append_hex(name, static_cast<unsigned char>(*c));
	return name;
}

void write_source(source_run &r, const char *path)
{
	if (r.naming)
		name_items(r.names_from, r.names);
	put("# The game database of " + shown_name(path) + ", an EDT" + std::to_string(screen_width) +
	    " file, as morvel --source writes it.\n");
	write_settings(r);
	write_vocabulary(r);
	write_texts(r, message_table);
	write_locations(r);
	write_objects(r);
	for (const entry_section &t : entry_sections)
		write_entries(r, t);
	write_texts(r, system_table);
}

}

// A salvage serves git's textconv, which is handed every file that the
// attributes name: another program stands in a diff as its size and digest.
int export_source(const char *path, bool salvage, bool make_names, const char *old)
{
	// Its memo of texts can hold megabytes, kept off the stack.
	auto run = std::make_unique<source_run>();
	source_run &r = *run;
	r.naming = make_names || old != nullptr;
	r.names_from = old;
	auto write = [&r](const char *name, fault_log &faults) {
		r.faults = &faults;
		write_source(r, name);
	};
	if (!salvage)
		return run_view(path, write);
	std::string_view bytes;
	if (open_database_if_signed(path, bytes))
		return run_opened_view(path, write);
	put("# " + shown_name(path) + " is not an editor file: " + std::to_string(bytes.size()) + " bytes, SHA-256 " +
	    sha256_hex(bytes) + "\n");
	out_finish();
	return 0;
}
