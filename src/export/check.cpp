// morvel --check FILE: every number of the game that names nothing, one
// line a finding, "FILE:TABLE:ITEM: what is wrong", in the JSON document's
// order of tables and then by item. A table that cannot be read to its end
// is a finding of its own, at the item where reading stopped, and is told
// on standard error as every view tells it.
#include "views.h"

#include <array>
#include <string>
#include <vector>

#include "../writer/output.h"
#include "reader.h"
#include "refs.h"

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

static void check_word(const char *table, int item, const char *where, int number)
{
	std::string what = words_known ? word_fault(number, counts) : "";
	if (!what.empty())
		finding(table, item, where + (": " + what));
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
			finding(table.key, n, "no exit and no GOTO leads here");
	}
	if (stopped >= end)
		fault(table.key, stopped);
}

static void check_movement()
{
	int stopped;
	bool whole = walk_movement(stopped, [](int j, const std::vector<exit_item> &exits) {
		for (std::size_t k = 0; k < exits.size(); k++) {
			const exit_item &x = exits[k];
			std::string where = "exit " + std::to_string(k) + " (word " + std::to_string(x.word) + " to " +
			                    std::to_string(x.to) + ")";
			check_word("movement", j, where.c_str(), x.word);
			std::string what = reference_fault(param_kind::location, x.to, counts);
			if (!what.empty())
				finding("movement", j, where + ": " + what);
		}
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
	for (int j = 0; j < counts.objects; j++) {
		if (!fetch_object_start(j, address - offset_data, start)) {
			fault("object_starts", j);
			return;
		}
		std::string what = start_fault(start, counts);
		if (!what.empty())
			finding("object_starts", j, "start: " + what);
	}
}

// A code as the listing shows it, with its parameters: "SWAP 0 9".
static std::string shown(const token_item &t)
{
	std::string s = t.row->name;
	for (int p = 0; p < t.row->parameters; p++)
		s += ' ' + std::to_string(t.parameters[p]);
	return s;
}

// "condition 2": built by appending, which g++ 12's optimizer takes
// without a false alarm (-Wrestrict) that concatenating temporaries sets off.
static std::string token_place(const char *list, std::size_t k)
{
	std::string where = list;
	where += ' ';
	where += std::to_string(k);
	return where;
}

// What is wrong in one list, each as "condition 2 (AT 9): ...".
static void check_list(const char *list, int base, const std::vector<token_item> &tokens,
                       std::vector<std::string> &found)
{
	for (std::size_t k = 0; k < tokens.size(); k++) {
		const token_item &t = tokens[k];
		std::string what = code_fault(t.code, base);
		if (!what.empty()) {
			found.push_back(token_place(list, k) + ": " + what);
			continue;
		}
		for (int p = 0; p < t.row->parameters; p++) {
			what = reference_fault(parameter_kind(t.row, p), t.parameters[p], counts);
			if (what.empty())
				continue;
			std::string where = token_place(list, k);
			where += " (";
			where += shown(t);
			where += ')';
			if (t.row->parameters > 1)
				where += " parameter " + std::to_string(p);
			found.push_back(where + ": " + what);
		}
	}
}

// Entries that share their lists share what is wrong in them, which is
// found once.
static void check_entries(const entry_table &table)
{
	const char *key = table.key;
	int stopped, last = -1;
	std::vector<std::string> found;
	bool whole = walk_entries(table, stopped, [key, &last, &found](int n, const entry_item &entry) {
		check_word(key, n, "verb", entry.verb);
		check_word(key, n, "noun", entry.noun);
		if (entry.lists != last) {
			last = entry.lists;
			found.clear();
			check_list("condition", condition_base, entry.conditions, found);
			check_list("action", action_base, entry.actions, found);
		}
		for (const std::string &what : found)
			finding(key, n, what);
	});
	if (!whole)
		fault(table.key, stopped);
}

static void check_portable()
{
	int portable;
	if (!fetch_byte(hdr_portable, portable))
		fault("portable_objects", 0);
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
		std::string what = reference_fault(param_kind::colour, values[k], counts);
		if (!what.empty())
			finding("colors", read_order[k].key, what);
	}
}

int check_database(const char *path)
{
	faults.clear();
	open_database(path);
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
