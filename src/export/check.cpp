// morvel --check FILE: every number of the game that names nothing, one
// line a finding, "FILE:TABLE:ITEM: what is wrong", in the JSON document's
// order of tables and then by item. A table that cannot be read to its end
// is a finding of its own, at the item where reading stopped, and is told
// on standard error as every view tells it. A FILE that is text is a
// source, checked at its lines and columns.
#include "views.h"

#include <array>
#include <string>
#include <vector>

#include "../writer/output.h"
#include "reader.h"
#include "refs.h"
#include "source_check.h"

static const char *file_name;
static int findings;

static void finding(const char *table, const std::string &item, const std::string &what)
{
	std::string line = file_name;
	line += ':';
	line += table;
	line += ':';
	line += item;
	line += ": ";
	line += what;
	line += '\n';
	out_str(line.c_str());
	findings++;
}

static void finding(const char *table, int item, const std::string &what)
{
	finding(table, std::to_string(item), what);
}

static void fault(const char *table, const std::string &item)
{
	note_fault(table);
	finding(table, item, "Out-of-range pointer offset at image offset " + std::to_string(fault_at));
}

static void fault(const char *table, int item)
{
	fault(table, std::to_string(item));
}

// What is read once and consulted by every table after it.
static game_counts counts;
static bool words_known;                  // the vocabulary was read to its end
static std::array<bool, 256> reached;     // by some exit or GOTO
static bool reach_known;                  // every table that leads somewhere was read to its end

static void report(const char *table, int item, const std::vector<judgement> &found)
{
	for (const judgement &j : found)
		finding(table, item, j.text);
}

namespace {
// The movement lists from the first location's on, each handed to
// each(j, exits); false at a fault, j then the location where reading stopped.
template <class Each>
static bool walk_movement(int &j, Each each)
{
	return walk_exits(j, each, counts.locations);
}
}

// Where the exits and the GOTOs lead. The entry tables are searched only
// while some location is still unreached, as few games need them for it.
static void find_reached()
{
	reached = {};
	int stopped;
	reach_known = walk_movement(stopped, [](int, const std::vector<exit_item> &exits) {
		for (const exit_item &x : exits)
			reached[static_cast<std::size_t>(x.to)] = true;
	});
	auto unreached = [] {
		for (int n = 1; n < counts.locations; n++)
			if (!reached[static_cast<std::size_t>(n)])
				return true;
		return false;
	};
	int last = -1;
	for (const entry_table &t : entry_tables)
		if (reach_known && unreached())
			reach_known = walk_entries(t, stopped, [&last](int, const entry_item &entry) {
				if (entry.lists == last)
					return;
				last = entry.lists;
				for (const token_item &a : entry.actions)
					if (is_goto(a))
						reached[static_cast<std::size_t>(a.parameters[0])] = true;
			});
}

static void check_vocabulary()
{
	std::vector<word_item> words;
	words_known = fetch_vocabulary(words);
	if (!words_known)
		fault("vocabulary", static_cast<int>(words.size()));
	counts = count_items(words);
}

// The texts hold no reference; only a fault is found in them, and in the
// locations the ones no move leads to.
static void check_texts(const text_table &table)
{
	bool locations = table.pointer_pos == hdr_location_texts;
	int count, stopped = -1;
	text_item t;
	if (!fetch_byte(table.count_pos, count)) {
		count = 0;
		stopped = 0;
	}
	for (int i = 0; stopped < 0 && i < count; i++) {
		if (!fetch_text(table.pointer_pos, i, t))
			stopped = i;
		else if (t.end == text_end::zero)
			break;
	}
	int end = locations && reach_known ? counts.locations : 0;
	for (int n = 0; n < end; n++) {
		if (n == stopped)
			fault(table.key, stopped);
		if (n > 0 && !reached[static_cast<std::size_t>(n)])
			finding(table.key, n, unreached_fault());
	}
	if (stopped >= end)
		fault(table.key, stopped);
}

static void check_movement()
{
	int stopped;
	std::vector<judgement> found;
	bool whole = walk_movement(stopped, [&found](int j, const std::vector<exit_item> &exits) {
		found.clear();
		for (std::size_t k = 0; k < exits.size(); k++)
			judge_exit(k, exits[k], counts, words_known, found);
		report("movement", j, found);
	});
	if (!whole)
		fault("movement", stopped);
}

static void check_object_starts()
{
	int address, start;
	if (!fetch_word(hdr_object_starts, address)) {
		fault("object_starts", 0);
		return;
	}
	std::vector<judgement> found;
	for (int j = 0; j < counts.objects; j++) {
		if (!fetch_object_start(j, address - offset_data, start)) {
			fault("object_starts", j);
			return;
		}
		found.clear();
		judge_start(start, counts, found);
		report("object_starts", j, found);
	}
}

// Entries that share their lists share what is wrong in them, which is
// found once.
static void check_entries(const entry_table &table)
{
	const char *key = table.key;
	int stopped, last = -1;
	std::vector<judgement> words, found;
	bool whole = walk_entries(table, stopped, [key, &last, &words, &found](int n, const entry_item &entry) {
		words.clear();
		judge_entry_words(entry.verb, entry.noun, counts, words_known, words);
		report(key, n, words);
		if (entry.lists != last) {
			last = entry.lists;
			found.clear();
			judge_list("condition", condition_base, entry.conditions, counts, found);
			judge_list("action", action_base, entry.actions, counts, found);
		}
		report(key, n, found);
	});
	if (!whole)
		fault(table.key, stopped);
}

static void check_portable()
{
	int portable, objects;
	if (!fetch_byte(hdr_portable, portable))
		fault("portable_objects", 0);
	else if (!fetch_byte(hdr_objects, objects))
		return;    // the objects' own fault
	else if (std::string what = portable_fault(portable, counts); !what.empty())
		finding("portable_objects", 0, what);
}

// Read in the listing's order, text colour first; found in the document's,
// border first.
static void check_colors()
{
	struct colour_field {
		const char *key;
		int position;
	};
	static constexpr colour_field read_order[] = {
		{"text", hdr_text_color}, {"screen", hdr_screen_color}, {"border", hdr_border_color},
	};
	int values[3];
	for (int k = 0; k < 3; k++)
		if (!fetch_byte(read_order[k].position, values[k])) {
			fault("colors", read_order[k].key);
			return;
		}
	for (int k = 2; k >= 0; k--) {
		std::string what = colour_fault(values[k]);
		if (!what.empty())
			finding("colors", read_order[k].key, what);
	}
}

int check_database(const char *path)
{
	faults.clear();
	std::string_view source;
	if (!open_database_or_text(path, source))
		return check_source_text(source, path);
	file_name = last_component(path);
	findings = 0;

	check_vocabulary();
	find_reached();
	for (const text_table &t : text_tables)
		check_texts(t);
	check_movement();
	check_object_starts();
	for (const entry_table &t : entry_tables)
		check_entries(t);
	check_portable();
	check_colors();
	out_finish();
	return findings > 0 ? 1 : 0;
}
