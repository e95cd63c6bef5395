// The views' own reader. Each table is read on its own, item by item, and
// a read outside the image ends only the table it belongs to: the caller
// keeps the items completed before it and records the fault once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../image/image.h"
#include "codes.h"
#include "header.h"
#include "tables.h"

// Each thread reads an image of its own, with faults of its own. Defined
// here, not only declared, so that every file reaches them directly: g++
// 12's null-pointer check takes the reach through another file's
// initializer for a store to null.
inline thread_local offset_t fault_at;   // image offset of the read that failed last

// The tables a view could not read to their end, in the order it met them.
struct fault_record {
	const char *table;
	offset_t offset;
	int item;                   // the place in the table's items, or -1 for a table of none
};
inline thread_local std::vector<fault_record> faults;

// Records the last fault against the table and says so on standard error,
// unless quiet_faults is set: a view that reads a table a second time, for
// another purpose, has said so already.
void note_fault(const char *table, int item = -1);
inline thread_local bool quiet_faults;

// What every view's run does around its writing: opens the database at
// path, starts with no faults, lets write put the view out, finishes the
// output; the status is 1 when some table could not be read to its end.
int run_view(const char *path, void (*write)(const char *path));
// The same for a database opened already.
int run_opened_view(const char *path, void (*write)(const char *path));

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

// Both return false, with fault_at set, for a read outside the image.
bool fetch_byte(offset_t pos, int &value);
bool fetch_word(offset_t pos, int &value);

struct word_item {
	std::uint8_t text[4];       // decoded, all eight bits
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
	text_table_of(table_messages), text_table_of(table_locations), text_table_of(table_objects),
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
	std::string text;           // characters 1 to 127, unwrapped
	std::vector<std::pair<std::int64_t, std::int64_t>> inverse;  // half-open, merged, in order
	text_end end;
};

// Text i of a table whose pointers stand at pointer_pos; a text that ends
// with text_end::zero is the table's last.
bool fetch_text(int pointer_pos, int i, text_item &t);

// The same text where it stands, for a view that encodes it straight from
// the image: its stored bytes, length of them up to the byte that ends
// it, all inside the image. The caller decodes each with text_char.
struct text_span {
	const std::uint8_t *stored;
	std::size_t length;
	std::vector<std::pair<std::int64_t, std::int64_t>> inverse;  // as in text_item
	text_end end;
};
bool fetch_text_span(int pointer_pos, int i, text_span &t);

// The two reads of fetch_text_span: where text i's pointer leads, false
// when the pointer itself lies outside the image; and the text from an
// image offset on, false when it leaves the image, keeping what lies inside.
bool fetch_text_start(int pointer_pos, int i, offset_t &start);
bool fetch_text_at(offset_t start, text_span &t);

// A text's characters and inverse runs as fetch_text gives them, and its
// end for a span read whole. The span keeps t's old runs, for their room.
void decode_text(text_span &span, bool whole, text_item &t);

struct exit_item {
	int word, to;
};

// The movement lists follow one another from the first location's
// pointer: first finds where they start, then each call reads one list
// and moves r past its end mark. Each location has a pointer of its own
// too, which the listing does not use: fetch_exits_start reads location
// j's.
bool fetch_movement_start(offset_t &r);
bool fetch_exits_start(int j, offset_t &r);
bool fetch_exits(offset_t &r, std::vector<exit_item> &exits);

// The same list where it stands: count pairs of bytes, word then
// destination, from pairs on, all inside the image.
bool fetch_exit_span(offset_t &r, const std::uint8_t *&pairs, std::size_t &count);

bool fetch_object_start(int j, offset_t table, int &start);

// The walkers: each hands the items of one table to each(n, ...) in
// stored order, n counting from 0, and returns false at a fault with n the
// item where reading stopped. A count of -1 takes the header's, read after
// the table's address.
//
// The ones named _past can go on past a fault that loses one item: a text
// whose bytes leave the image, a location's exits, an entry's lists. They
// tell lost(n, ...) of it, with fault_at set, which returns whether to go
// on; the next item is read through its own pointer. A fault in reading
// the pointers themselves, or the count, still ends the table.

// The texts where they stand, up to the first ended by a stored 0; lost(n,
// t) has t as far as it lies inside the image.
template <class Each, class Lost>
bool walk_texts_past(const text_table &table, int &n, Each each, Lost lost, int count = -1)
{
	text_span t;
	offset_t start;
	n = 0;
	if (count < 0 && !fetch_byte(table.count_pos, count))
		return false;
	for (; n < count; n++) {
		if (!fetch_text_start(table.pointer_pos, n, start))
			return false;
		if (!fetch_text_at(start, t)) {
			if (!lost(n, t))
				return false;
			continue;
		}
		each(n, t);
		if (t.end == text_end::zero)
			return true;
	}
	return true;
}

// With partial, the text a fault cuts short is handed too, as far as it
// lies inside the image.
template <class Each>
bool walk_texts(const text_table &table, int &n, Each each, int count = -1, bool partial = false)
{
	return walk_texts_past(table, n, each, [&each, partial](int i, text_span &t) {
		if (partial)
			each(i, t);
		return false;
	}, count);
}

// The lists are read one after another from the first location's pointer,
// as the listing reads them; once one is lost, each later location's list
// is read from its own pointer. read(r) reads one list and moves r past it.
template <class Read, class Lost>
bool walk_movement_past(int &j, int count, Read read, Lost lost)
{
	offset_t r;
	bool in_step = true;
	j = 0;
	if (!fetch_movement_start(r) || (count < 0 && !fetch_byte(hdr_locations, count)))
		return false;
	for (; j < count; j++) {
		if (!in_step && !fetch_exits_start(j, r))
			return false;
		if (!read(j, r)) {
			if (!lost(j))
				return false;
			in_step = false;
		}
	}
	return true;
}

// Each location's exits as pairs of bytes where they stand: each(j, pairs, count).
template <class Each, class Lost>
bool walk_exit_spans_past(int &j, Each each, Lost lost, int count = -1)
{
	const std::uint8_t *pairs;
	std::size_t exits;
	return walk_movement_past(j, count, [&](int n, offset_t &r) {
		if (!fetch_exit_span(r, pairs, exits))
			return false;
		each(n, pairs, exits);
		return true;
	}, lost);
}

template <class Each>
bool walk_exit_spans(int &j, Each each, int count = -1)
{
	return walk_exit_spans_past(j, each, [](int) { return false; }, count);
}

// Each location's exits, read: each(j, exits); lost(j, exits) has the
// list as far as it was read.
template <class Each, class Lost>
bool walk_exits_past(int &j, Each each, Lost lost, int count = -1)
{
	std::vector<exit_item> exits;
	return walk_movement_past(j, count, [&](int n, offset_t &r) {
		if (!fetch_exits(r, exits))
			return false;
		each(n, exits);
		return true;
	}, [&](int n) { return lost(n, exits); });
}

// With partial, the list a fault cuts short is handed too, as far as it
// was read.
template <class Each>
bool walk_exits(int &j, Each each, int count = -1, bool partial = false)
{
	return walk_exits_past(j, each, [&each, partial](int n, const std::vector<exit_item> &exits) {
		if (partial)
			each(n, exits);
		return false;
	}, count);
}

// Each object's start: each(j, start).
template <class Each>
bool walk_object_starts(int &j, Each each, int count = -1)
{
	int address, start;
	j = 0;
	if (!fetch_word(hdr_object_starts, address) || (count < 0 && !fetch_byte(hdr_objects, count)))
		return false;
	for (; j < count; j++) {
		if (!fetch_object_start(j, address - image_address(), start))
			return false;
		each(j, start);
	}
	return true;
}

// The three colours, read in the listing's order, text colour first.
bool fetch_colors(int &text, int &screen, int &border);

// The colours' names and header positions, in that order.
struct colour_field {
	const char *key;
	int position;
};
constexpr colour_field colour_fields[] = {
	{"text", hdr_text_color}, {"screen", hdr_screen_color}, {"border", hdr_border_color},
};

// Each colour in turn, in the same order: each(k, value).
template <class Each>
bool walk_colors(int &k, Each each)
{
	int value;
	for (k = 0; k < 3; k++) {
		if (!fetch_byte(colour_fields[k].position, value))
			return false;
		each(k, value);
	}
	return true;
}

// The count image bytes from pos on, for a caller that compares a run of
// them at once; false, with fault_at set, unless all lie inside.
bool fetch_run(offset_t pos, offset_t count, const std::uint8_t *&run);

struct token_item {
	int code;
	const token_entry *row;     // null for a code that names no row
	int parameters[2];
};

struct entry_item {
	int verb, noun;
	int lists = -1;             // game address of the condition list; -1 before any is read
	std::vector<token_item> conditions, actions;
	int lists_read = 2;         // after a fault: 0, 1 when the conditions read to their end mark; -1 in the head
	int lists_whole = 2;        // lists_read and the fault's offset for the lists at lists
	offset_t lists_fault = 0;
};

// An entry table is read from its first entry's image offset, 4 bytes an
// entry; done is set at the verb 0 that ends it. Lists at the address of
// the ones the item holds already are not read again, whole or cut short:
// they are the same bytes, and thousands of entries can share one long list.
// Nor are the places in a list from which a read is known to leave the
// image, kept in lost by list (0 conditions, 1 actions) with the offset of
// the read that fails: entries at successive bytes of one long list without
// an end would otherwise each read it to the image's end.
struct lost_places {
	std::unordered_map<offset_t, offset_t> at[2];
};
bool fetch_entry(offset_t e, entry_item &entry, bool &done, lost_places &lost);

// Hands every entry of a table to each(n, entry), n counting from 0; false
// at a fault, with n the entry where reading stopped. An entry whose lists
// leave the image goes to lost(n, entry), with its verb and noun and, for
// lists_read 1, its conditions; a fault in the entry itself ends the table.
template <class Each, class Lost>
bool walk_entries_past(const entry_table &table, int &n, Each each, Lost lost)
{
	int address;
	n = 0;
	if (!fetch_word(table.pointer_pos, address))
		return false;
	entry_item entry;
	lost_places lost_at;
	bool done;
	for (offset_t e = address - image_address();; e += 4, n++) {
		if (!fetch_entry(e, entry, done, lost_at)) {
			if (entry.lists_read < 0 || !lost(n, static_cast<const entry_item &>(entry)))
				return false;
			continue;
		}
		if (done)
			return true;
		each(n, static_cast<const entry_item &>(entry));
	}
}

template <class Each>
bool walk_entries(const entry_table &table, int &n, Each each)
{
	return walk_entries_past(table, n, each, [](int, const entry_item &) { return false; });
}

// One code of a list (0 conditions, 1 actions) at a game address, with
// the parameters its row gives; ends is set at the end mark instead.
// Moves address past what it read.
bool fetch_list_code(offset_t &address, int list, token_item &t, bool &ends);

// Each entry's verb, noun and the game address of its lists, which are
// left unread: each(n, verb, noun, lists) returns false to stop the walk
// as at a fault.
template <class Each>
bool walk_entry_heads(const entry_table &table, int &n, Each each)
{
	int address, verb, noun, lists;
	n = 0;
	if (!fetch_word(table.pointer_pos, address))
		return false;
	for (offset_t e = address - image_address();; e += 4, n++) {
		if (!fetch_byte(e, verb))
			return false;
		if (verb == 0)
			return true;
		if (!fetch_byte(e + 1, noun) || !fetch_word(e + 2, lists) || !each(n, verb, noun, lists))
			return false;
	}
}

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
	struct step {
		offset_t address;
		int list;
		bool ends;
		token_item token;
	};
	std::vector<step> pending;
	Summary rest = ended;
	for (;;) {
		auto found = memo.at[list].find(address);
		if (found != memo.at[list].end()) {
			rest = found->second;
			break;
		}
		step here{address, list, false, {}};
		offset_t next = address;
		if (!fetch_list_code(next, list, here.token, here.ends)) {
			rest = cut();
			break;
		}
		pending.push_back(here);
		if (here.ends && list == 1)
			break;
		if (here.ends)
			list = 1;
		address = next;
	}
	for (auto p = pending.rbegin(); p != pending.rend(); ++p) {
		rest = fold(p->list, p->ends ? nullptr : &p->token, rest);
		memo.at[p->list][p->address] = rest;
	}
	return rest;
}
