// The views' own reader. Each table is read on its own through a cursor,
// item by item, and a read outside the image ends only the table it
// belongs to: the caller keeps the items completed before it and records
// the fault once. No view reads the image's bytes but through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../image/image.h"
#include "codes.h"
#include "header.h"
#include "tables.h"

// Where the read that failed last in this thread was, set by each read
// that fails before it returns. Defined here, not only declared, so that
// every file reaches it directly: g++ 12's null-pointer check takes the
// reach through another file's initializer for a store to null.
inline thread_local offset_t fault_at; // an image offset

// The tables a view could not read to their end, in the order it met them.
struct fault_record {
	const char *table;
	offset_t offset;
	int item; // the place in the table's items, or -1 for a table of none
};

// A run's faults, which its view keeps: quiet for a run that reads the
// tables a second time, for another purpose, whose faults are told already.
struct fault_log {
	std::vector<fault_record> records;
	bool quiet = false;
};

// Records a fault at image offset at against the table and, unless the
// log is quiet, says so on standard error.
void note_fault(fault_log &log, const char *table, int item = -1, offset_t at = fault_at);

using view_writer = std::function<void(const char *path, fault_log &faults)>;

// What every view's run does around its writing: opens the database at
// path, lets write put the view out with a log of its own, finishes the
// output; the status is 1 when some table could not be read to its end.
int run_view(const char *path, const view_writer &write);
// The same for a database opened already.
int run_opened_view(const char *path, const view_writer &write);

// A byte as the character of the same code point, in UTF-8, as every view
// shows the texts and words of a game.
void append_utf8(std::string &out, int byte);

// An image other than the loaded one, which the reader can read instead,
// with the game address of its first byte.
struct image_bytes {
	const std::uint8_t *bytes;
	offset_t size;
	offset_t address;
};

// The game address of the first byte of the image being read.
offset_t image_address();

// Every read below, in this thread, reads this image from now on, or the
// loaded one for null; returns the one read before.
const image_bytes *select_image(const image_bytes *image);

// What read() gives with every read of the reader taking image, the
// loaded image staying as it is.
template <class Read>
auto read_image(const image_bytes &image, Read read)
{
	const image_bytes *before = select_image(&image);
	auto result = read();
	select_image(before);
	return result;
}

// The header's fields. Each read here returns false, with fault_at set,
// for a read outside the image.

// Where the header's address of table t leads, as an image offset; for
// a table of items, not one whose values stand in the header itself.
bool fetch_table_at(table_id t, offset_t &at);

// A table's count of items, for a table that has one.
bool fetch_count(table_id t, int &count);

// The number of objects that can be carried, which stands in the header.
bool fetch_portable(int &count);

struct word_item {
	std::uint8_t text[4]; // decoded, all eight bits
	int number;
};

// Every stored entry, up to and including the first numbered 255.
bool fetch_vocabulary(std::vector<word_item> &words);

// The text and entry tables, by the rows of the table of tables.
struct text_table {
	const char *key;
	int pointer_pos, count_pos;
};

constexpr text_table text_table_of(table_id t)
{
	return {tables[t].key, tables[t].address_pos, tables[t].count_pos};
}

constexpr text_table text_tables[] = {
	text_table_of(table_messages),
	text_table_of(table_locations),
	text_table_of(table_objects),
	text_table_of(table_system_messages),
};

struct entry_table {
	const char *key;
	int pointer_pos;
};

constexpr entry_table entry_tables[] = {
	{tables[table_actions].key, tables[table_actions].address_pos},
	{tables[table_statuses].key, tables[table_statuses].address_pos},
};

enum class text_end { mark, inverse_mark, zero };

struct text_item {
	std::string text;                                           // characters 1 to 127, unwrapped
	std::vector<std::pair<std::int64_t, std::int64_t>> inverse; // half-open, merged, in order
	text_end end;
};

// A text where it stands, for a view that encodes it straight from the
// image: its stored bytes, length of them up to the byte that ends it, all
// inside the image. The caller decodes each with text_char.
struct text_span {
	const std::uint8_t *stored;
	std::size_t length;
	std::vector<std::pair<std::int64_t, std::int64_t>> inverse; // as in text_item
	text_end end;
};

// A text's characters and inverse runs as the listing gives them, and its
// end for a span read whole. The span keeps t's old runs, for their room.
void decode_text(text_span &span, bool whole, text_item &t);

struct exit_item {
	int word, to;
};

// A location's exits where they stand: count pairs of bytes, word then
// destination, from pairs on, all inside the image.
struct exit_span {
	const std::uint8_t *pairs;
	std::size_t count;
};

// The same exits, read.
void read_exits(const exit_span &list, std::vector<exit_item> &exits);

struct token_item {
	int code;
	const token_entry *row; // null for a code that names no row
	int parameters[2];
};

struct entry_item {
	int verb, noun;
	int lists = -1; // game address of the condition list; -1 before any is read
	std::vector<token_item> conditions, actions;
	int lists_read = 2;  // after a fault: 0, 1 when the conditions read to their end mark; -1 in the head
	int lists_whole = 2; // lists_read and the fault's offset for the lists at lists
	offset_t lists_fault = 0;
};

// Entries at successive bytes of one long list without an end would each
// read it to the image's end; the places in a list from which a read is
// known to leave the image are kept, by list (0 conditions, 1 actions),
// with the offset of the read that fails.
struct lost_places {
	std::unordered_map<offset_t, offset_t> at[2];
};

// The cursors: each reads one table, item by item, in stored order, so
// that a view can step two tables side by side. next() says what it met:
// an item; an item lost alone, whose bytes leave the image while the next
// is read through its own pointer (fault_at set); the table's end; or the
// fault that ends the table (fault_at set), after which it stays there.
// The first next() opens the table, reading its address and, for a count
// of -1, the header's count; open() does so beforehand, for a view that
// needs to know. n (or j) is the item last met, counting from 0; a fault
// in opening leaves it at 0.
enum class step { item, lost, end, fault };

// The texts up to the first ended by a stored 0; a lost text is given as
// far as it lies inside the image.
struct text_cursor {
	text_table table;
	int count = -1;
	int n = -1;
	offset_t start = 0; // image offset of the text met last
	bool opened = false;
	step stop = step::item; // what each later next() gives, once met
};
bool open(text_cursor &c);
step next(text_cursor &c, text_span &t);

// The two halves of next(), for a caller that keeps what it made of each
// text by where it starts and reads a text only once: next_start() steps
// to the next text and finds where it starts, read_text() reads it there.
// A caller that leaves a text unread ends the table itself after one it
// knows to be ended by a stored 0.
step next_start(text_cursor &c);
step read_text(text_cursor &c, text_span &t);

// The movement lists are read one after another from the first location's
// pointer, as the listing reads them; once one is lost, each later
// location's list is read from its own pointer. A lost list is given as
// far as its pairs lie inside the image.
struct exit_cursor {
	int count = -1;
	int j = -1;
	offset_t r = 0; // where the next list is read, while in step
	bool opened = false, in_step = true;
	step stop = step::item;
};
bool open(exit_cursor &c);
step next(exit_cursor &c, exit_span &list);

// Each object's start, a byte of the table of starts.
struct start_cursor {
	int count = -1;
	int j = -1;
	offset_t table = 0; // image offset of the table of starts
	bool opened = false;
	step stop = step::item;
};
bool open(start_cursor &c);
step next(start_cursor &c, int &start);

// An entry table is read from its first entry's image offset, 4 bytes an
// entry, to the verb 0 that ends it. The entry met stands in entry; a
// lost one has its verb and noun and, for lists_read 1, its conditions.
// Lists at the address of the ones it holds already are not read again,
// whole or cut short: they are the same bytes, and thousands of entries
// can share one long list. Without lists, only each entry's verb, noun
// and the game address of its lists are read.
struct entry_cursor {
	entry_table table;
	bool lists = true;
	int n = -1;
	offset_t e = 0; // image offset of the entry met last
	bool opened = false;
	step stop = step::item;
	entry_item entry = {};
	lost_places lost = {};
};
bool open(entry_cursor &c);
step next(entry_cursor &c);

// The codes of an entry's lists from a game address: the conditions, then
// the actions. Each code comes with the parameters its row gives; a code
// that names no row has none. An end mark is met as the end of list, which
// then moves on to the next one (2 after the actions).
struct list_cursor {
	offset_t address;
	int list = 0; // 0 conditions, 1 actions
};
step next(list_cursor &c, token_item &t);

// The walkers: each hands the items of one table to each(n, ...) in
// stored order, n counting from 0, and returns false at a fault with n the
// item where reading stopped. A count of -1 takes the header's.
//
// The ones named _past go on past an item lost alone, telling lost(n, ...)
// of it with fault_at set, which returns whether to go on.

template <class Each, class Lost>
bool walk_texts_past(const text_table &table, int &n, Each each, Lost lost, int count = -1)
{
	text_cursor c{table, count};
	text_span t;
	for (;;) {
		step s = next(c, t);
		n = c.n;
		if (s == step::end)
			return true;
		if (s == step::fault || (s == step::lost && !lost(n, t)))
			return false;
		if (s == step::item)
			each(n, t);
	}
}

// With partial, the text a fault cuts short is handed too, as far as it
// lies inside the image.
template <class Each>
bool walk_texts(const text_table &table, int &n, Each each, int count = -1, bool partial = false)
{
	return walk_texts_past(
		table, n, each,
		[&each, partial](int i, text_span &t) {
			if (partial)
				each(i, t);
			return false;
		},
		count);
}

// Each location's exits as pairs of bytes where they stand: each(j, list).
template <class Each, class Lost>
bool walk_exit_spans_past(int &j, Each each, Lost lost, int count = -1)
{
	exit_cursor c{count};
	exit_span list;
	for (;;) {
		step s = next(c, list);
		j = c.j;
		if (s == step::end)
			return true;
		if (s == step::fault || (s == step::lost && !lost(j)))
			return false;
		if (s == step::item)
			each(j, list.pairs, list.count);
	}
}

template <class Each>
bool walk_exit_spans(int &j, Each each, int count = -1)
{
	return walk_exit_spans_past(
		j, each, [](int) { return false; }, count);
}

// Each location's exits, read: each(j, exits); lost(j, exits) has the
// list as far as it was read.
template <class Each, class Lost>
bool walk_exits_past(int &j, Each each, Lost lost, int count = -1)
{
	exit_cursor c{count};
	exit_span list;
	std::vector<exit_item> exits;
	for (;;) {
		step s = next(c, list);
		j = c.j;
		if (s == step::end)
			return true;
		if (s == step::fault)
			return false;
		read_exits(list, exits);
		if (s == step::lost && !lost(j, static_cast<const std::vector<exit_item> &>(exits)))
			return false;
		if (s == step::item)
			each(j, static_cast<const std::vector<exit_item> &>(exits));
	}
}

// With partial, the list a fault cuts short is handed too, as far as it
// was read.
template <class Each>
bool walk_exits(int &j, Each each, int count = -1, bool partial = false)
{
	return walk_exits_past(
		j, each,
		[&each, partial](int n, const std::vector<exit_item> &exits) {
			if (partial)
				each(n, exits);
			return false;
		},
		count);
}

// Each object's start: each(j, start).
template <class Each>
bool walk_object_starts(int &j, Each each, int count = -1)
{
	start_cursor c{count};
	int start;
	for (;;) {
		step s = next(c, start);
		j = c.j;
		if (s != step::item)
			return s == step::end;
		each(j, start);
	}
}

// Every entry of a table: each(n, entry); an entry whose lists leave the
// image goes to lost(n, entry).
template <class Each, class Lost>
bool walk_entries_past(const entry_table &table, int &n, Each each, Lost lost)
{
	entry_cursor c{table};
	for (;;) {
		step s = next(c);
		n = c.n;
		if (s == step::end)
			return true;
		if (s == step::fault || (s == step::lost && !lost(n, static_cast<const entry_item &>(c.entry))))
			return false;
		if (s == step::item)
			each(n, static_cast<const entry_item &>(c.entry));
	}
}

template <class Each>
bool walk_entries(const entry_table &table, int &n, Each each)
{
	return walk_entries_past(table, n, each, [](int, const entry_item &) { return false; });
}

// Each entry's verb, noun and the game address of its lists, which are
// left unread: each(n, verb, noun, lists) returns false to stop the walk
// as at a fault.
template <class Each>
bool walk_entry_heads(const entry_table &table, int &n, Each each)
{
	entry_cursor c{table, false};
	for (;;) {
		step s = next(c);
		n = c.n;
		if (s != step::item)
			return s == step::end;
		if (!each(n, c.entry.verb, c.entry.noun, c.entry.lists))
			return false;
	}
}

// The three colours, read in the listing's order, text colour first.
bool fetch_colors(int &text, int &screen, int &border);

// The colours' names and header positions, in that order.
struct color_field {
	const char *key;
	int position;
};
constexpr color_field color_fields[] = {
	{"text", hdr_text_color},
	{"screen", hdr_screen_color},
	{"border", hdr_border_color},
};

// Each colour in turn, in the same order, into values; false at a fault,
// with k the colour that could not be read.
bool fetch_color_values(int (&values)[3], int &k);

// What a caller keeps for each place in the condition and action lists,
// by list (0 conditions, 1 actions) and image offset.
template <class Summary>
struct list_memo {
	std::unordered_map<offset_t, Summary> at[2];
};

// What the lists hold from a game address in a list to the end of the
// action list. Lists that begin inside one another, or that several
// entries share, meet the same codes from the first place their walks
// meet, so each place is walked once: forward over the places not yet in
// the memo, to one that is, to the actions' end mark (ended) or to a
// fault (cut(), with fault_at set), then backward, where each place's
// summary is fold(list, code, rest) of its own code (null for an end
// mark) and the summary of the place after it. Entries at successive bytes
// of one long list would otherwise read it once each.
template <class Summary, class Fold, class Cut>
Summary walk_lists(list_memo<Summary> &memo, offset_t address, int list, const Summary &ended, Cut cut, Fold fold)
{
	struct place {
		offset_t address;
		int list;
		bool ends;
		token_item token;
	};
	std::vector<place> pending;
	Summary rest = ended;
	for (list_cursor c{address, list};;) {
		auto found = memo.at[c.list].find(c.address);
		if (found != memo.at[c.list].end()) {
			rest = found->second;
			break;
		}
		place here{c.address, c.list, false, {}};
		step s = next(c, here.token);
		if (s == step::fault) {
			rest = cut();
			break;
		}
		here.ends = s == step::end;
		pending.push_back(here);
		if (c.list > 1)
			break;
	}
	for (auto p = pending.rbegin(); p != pending.rend(); ++p) {
		rest = fold(p->list, p->ends ? nullptr : &p->token, rest);
		memo.at[p->list][p->address] = rest;
	}
	return rest;
}
