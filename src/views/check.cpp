// morvel --check FILE: every number of the game that names nothing, one
// line a finding, "FILE:TABLE:ITEM: what is wrong", in the JSON document's
// order of tables and then by item. A table that cannot be read to its end
// is a finding of its own, at the item where reading stopped, and is told
// on standard error as every view tells it. A FILE that is text is a
// source, checked at its lines and columns.
#include "../format/words.h"
#include "views.h"

#include <array>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <cstdio>
#include <cstring>

#include "../format/reader.h"
#include "../game/source_check.h"
#include "../game/source_file.h"
#include "../image/archive.h"
#include "../judge/reach.h"
#include "../judge/refs.h"
#include "../writer/message.h"
#include "../writer/output.h"
#include "examine.h"
#include "input.h"

namespace {

// A run's state, one for each image checked: threads check images of their own.
struct check_run {
	const char *file_name = nullptr;
	int findings = 0;
	const finding_sink *kept = nullptr; // where the findings go instead of standard output
	// What is read once and consulted by every table after it.
	game_counts counts{};
	bool words_known = false; // the vocabulary was read to its end
	reach moves;              // where the exits and GOTOs lead
	fault_log faults;         // quiet for an image another view examines
};

void finding(check_run &r, const char *table, const std::string &item, const std::string &what)
{
	std::string line = r.kept != nullptr ? "" : r.file_name;
	if (r.kept == nullptr)
		line += ':';
	line += table;
	line += ':';
	line += item;
	line += ": ";
	line += what;
	r.findings++;
	if (r.kept != nullptr) {
		(*r.kept)(line);
		return;
	}
	line += '\n';
	out_str(line.c_str());
}

void finding(check_run &r, const char *table, int item, const std::string &what)
{
	finding(r, table, std::to_string(item), what);
}

void fault(check_run &r, const char *table, const std::string &item)
{
	note_fault(r.faults, table);
	finding(r, table, item, "Out-of-range pointer offset at image offset " + std::to_string(fault_at));
}

void fault(check_run &r, const char *table, int item)
{
	fault(r, table, std::to_string(item));
}

void report(check_run &r, const char *table, int item, const std::vector<judgement> &found)
{
	for (const judgement &j : found)
		finding(r, table, item, j.text);
}

// The movement lists from the first location's on, each handed to
// each(j, exits); false at a fault, j then the location where reading stopped.
template <class Each>
bool walk_movement(check_run &r, int &j, Each each)
{
	return walk_exits(j, each, r.counts.locations);
}

void check_vocabulary(check_run &r)
{
	std::vector<word_item> words;
	r.words_known = fetch_vocabulary(words);
	if (!r.words_known)
		fault(r, tables[table_vocabulary].key, static_cast<int>(words.size()));
	r.counts = count_items(words);
	// A text names the number of its first word; a later word of that text
	// with another number cannot be named by it.
	std::vector<std::size_t> first = first_of_texts(words);
	for (std::size_t k = 0; k < words.size(); k++)
		if (words[first[k]].number != words[k].number)
			finding(r, tables[table_vocabulary].key, static_cast<int>(k),
			        same_text_fault(word_field(words[k].text), words[k].number, words[first[k]].number,
			                        "entry " + std::to_string(first[k])));
}

// The texts hold no reference; only a fault is found in them, and in the
// locations the ones no move leads to.
void check_texts(check_run &r, const text_table &table)
{
	bool locations = table.pointer_pos == tables[table_locations].address_pos;
	int stopped;
	if (walk_texts(table, stopped, [](int, const text_span &) {}))
		stopped = -1;
	int end = locations && r.moves.known ? r.counts.locations : 0;
	for (int n = 0; n < end; n++) {
		if (n == stopped)
			fault(r, table.key, stopped);
		if (!is_reached(r.moves, n))
			finding(r, table.key, n, unreached_fault());
	}
	if (stopped >= end)
		fault(r, table.key, stopped);
}

// Each exit's findings are written before the next exit is judged: a
// location of 29,057 exits then stops at the first refused write, not
// after every finding of its exits was made.
void check_movement(check_run &r)
{
	int stopped;
	std::vector<judgement> found;
	bool whole = walk_movement(r, stopped, [&r, &found](int j, const std::vector<exit_item> &exits) {
		for (std::size_t k = 0; k < exits.size(); k++) {
			found.clear();
			judge_exit(k, exits[k], r.counts, r.words_known, found);
			report(r, tables[table_movement].key, j, found);
		}
	});
	if (!whole)
		fault(r, tables[table_movement].key, stopped);
}

void check_object_starts(check_run &r)
{
	const char *key = tables[table_object_starts].key;
	int stopped;
	std::vector<judgement> found;
	bool whole = walk_object_starts(
		stopped,
		[&r, key, &found](int j, int start) {
			found.clear();
			judge_start(start, r.counts, found);
			report(r, key, j, found);
		},
		r.counts.objects);
	if (!whole)
		fault(r, key, stopped);
}

// Entries that share their lists share what is wrong in them, which is
// found once. The first of them writes each code's findings before the
// next code is judged: a list of 57,708 faults then stops at the first
// refused write, not after every one of them was made.
void check_entries(check_run &r, const entry_table &table)
{
	const char *key = table.key;
	int stopped, last = -1;
	std::vector<judgement> words, code, found;
	auto judge = [&r, key, &code, &found](int n, const char *list, int base,
	                                      const std::vector<token_item> &tokens) {
		for (std::size_t k = 0; k < tokens.size(); k++) {
			code.clear();
			judge_code(list, base, k, tokens[k], r.counts, code);
			report(r, key, n, code);
			found.insert(found.end(), std::make_move_iterator(code.begin()),
			             std::make_move_iterator(code.end()));
		}
	};
	bool whole =
		walk_entries(table, stopped, [&r, key, &last, &words, &found, &judge](int n, const entry_item &entry) {
			words.clear();
			judge_entry_words(entry.verb, entry.noun, r.counts, r.words_known, words);
			report(r, key, n, words);
			if (entry.lists == last) {
				report(r, key, n, found);
				return;
			}
			last = entry.lists;
			found.clear();
			judge(n, "condition", condition_base, entry.conditions);
			judge(n, "action", action_base, entry.actions);
		});
	if (!whole)
		fault(r, table.key, stopped);
}

void check_portable(check_run &r)
{
	const char *key = tables[table_portable].key;
	int portable, objects;
	if (!fetch_portable(portable))
		fault(r, key, 0);
	else if (!fetch_count(table_objects, objects))
		return; // the objects' own fault
	else if (std::string what = portable_fault(portable, r.counts); !what.empty())
		finding(r, key, 0, what);
}

// Read in the listing's order, text colour first; found in the document's,
// border first.
void check_tables(check_run &r);

void check_colors(check_run &r)
{
	const char *key = tables[table_colors].key;
	int values[3], stopped;
	if (!fetch_color_values(values, stopped)) {
		fault(r, key, color_fields[stopped].key);
		return;
	}
	for (int k = 2; k >= 0; k--) {
		std::string what = colour_fault(values[k]);
		if (!what.empty())
			finding(r, key, color_fields[k].key, what);
	}
}

}

int check_database(const char *path)
{
	// A source mapped from its file lets go of its pages behind the parse,
	// as a build does, and of the rest before the run ends.
	std::string_view source;
	if (!open_database_or_text(path, source)) {
		int status = check_source_text(source, path, stream_mapped ? builder::let_go_of_pages : nullptr);
		release_stream();
		return status;
	}
	check_run r;
	r.file_name = last_component(input_name);
	check_tables(r);
	out_finish();
	return r.findings > 0 ? 1 : 0;
}

std::vector<fault_record> check_image(const image_bytes &image, const finding_sink &found)
{
	check_run r;
	r.kept = &found;
	r.faults.quiet = true;
	read_image(image, [&r] {
		check_tables(r);
		return 0;
	});
	return std::move(r.faults.records);
}

namespace {

void check_tables(check_run &r)
{
	check_vocabulary(r);
	r.moves = find_reach(r.counts);
	for (const text_table &t : text_tables)
		check_texts(r, t);
	check_movement(r);
	check_object_starts(r);
	for (const entry_table &t : entry_tables)
		check_entries(r, t);
	check_portable(r);
	check_colors(r);
}

}

// Each FILE in turn, its findings prefixed by its path as given, or by
// ARCHIVE:MEMBER; a FILE that cannot be read is told on standard error and
// the next is checked.
int check_files(const std::vector<const char *> &paths)
{
	int status = 0;
	for (const char *path : paths) {
		auto failed = [&status, path](const std::string &why) {
			out_drain();
			warn(std::string(path) + ": " + why);
			status = 1;
		};
		input_read r = read_input(path, member_wanted, true);
		if (!r.why.empty()) {
			failed(r.why);
		} else if (r.archive && r.editors.empty()) {
			failed(member_wanted != nullptr ? "Archive holds no member " + shown_member(member_wanted)
			                                : "Archive holds no ADVENTUREWRITER file");
		} else if (r.editors.empty() &&
		           text_like(reinterpret_cast<const std::uint8_t *>(r.text.data()), r.text.size())) {
			status |= check_source_text(r.text, path);
		} else if (r.editors.empty()) {
			// As the listing tells a file too short for the first probe.
			failed(r.text.size() < 6720 ? "Cannot read block in file" : "Invalid ADVENTUREWRITER file");
		}
		for (const found_editor &f : r.editors) {
			examined e;
			std::string why;
			const std::string &where = f.where;
			finding_sink each = [&where](const std::string &line) {
				out_str((where + ":" + line + "\n").c_str());
			};
			if (!examine(f.bytes, e, why, &each)) {
				failed(why);
				continue;
			}
			if (e.findings > 0)
				status = 1;
		}
	}
	out_finish();
	return status;
}
