// A source is checked on the database it describes, by the judgements of
// the database check, so that both say the same of the same item.
#include "source_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <deque>
#include <set>
#include <unordered_map>
#include <utility>

#include "../judge/refs.h"
#include "../writer/message.h"
#include "../writer/output.h"
#include "place.h"

using namespace builder;

game_counts counts_of(const Database &db)
{
	game_counts counts;
	counts.locations = static_cast<int>(db.locations.size());
	counts.objects = static_cast<int>(db.objects.size());
	counts.messages = static_cast<int>(db.messages.size());
	for (const Word &w : db.vocabulary) {
		std::size_t n = w.number;
		if (!counts.words[n])
			counts.word_texts[n] = word_field(w.text);
		counts.words[n] = true;
	}
	return counts;
}

namespace {

// A list as the database check reads it: each code with as many
// parameters as its row takes, handed to each in turn.
template <typename Each>
void each_token(const Bytes &list, int base, Each each)
{
	for (std::size_t at = 0; at < list.size();) {
		token_item t{list[at], token_row(list[at], base), {0, 0}};
		at++;
		for (int p = 0; t.row != nullptr && p < t.row->parameters && at < list.size(); p++)
			t.parameters[p] = list[at++];
		each(t);
	}
}

std::vector<token_item> tokens_of(const Bytes &list, int base)
{
	std::vector<token_item> tokens;
	each_token(list, base, [&tokens](const token_item &t) { tokens.push_back(t); });
	return tokens;
}

// Where the exits and the GOTOs lead. A list the entry before had too,
// as many share one, leads nowhere new.
std::array<bool, 256> reached_by(const Database &db)
{
	std::array<bool, 256> reached{};
	for (const Location &l : db.locations)
		for (const Exit &x : l.exits)
			reached[x.to] = true;
	for (const std::vector<Entry> *table : {&db.actions, &db.statuses})
		for (std::size_t k = 0; k < table->size(); k++) {
			const Bytes &actions = (*table)[k].actions;
			if (k > 0 && actions == (*table)[k - 1].actions)
				continue;
			each_token(actions, action_base, [&reached](const token_item &t) {
				if (is_goto(t))
					reached[static_cast<std::size_t>(t.parameters[0])] = true;
			});
		}
	return reached;
}

// A finding as the runs hold it: its text is pointed to, a judged list's
// as the many entries that share a list share its texts.
struct held_finding {
	int line, column;
	bool error;
	const std::string *text;
};

// Findings with the texts of their own, which stay where they are as
// more are added.
struct held_findings {
	std::vector<held_finding> list;
	std::deque<std::string> texts;
	void clear()
	{
		list.clear();
		texts.clear();
	}
	void own(int line, int column, bool error, std::string text)
	{
		list.push_back({line, column, error, &texts.emplace_back(std::move(text))});
	}
};

// A finding at a field; one without a place belongs to a faulty line,
// which is reported already.
void add(held_findings &out, const Field &at, std::string text)
{
	if (at.line > 0 && !text.empty())
		out.own(at.line, at.column, false, std::move(text));
}

void add_shared(held_findings &out, const Field &at, const std::string &text)
{
	if (at.line > 0 && !text.empty())
		out.list.push_back({at.line, at.column, false, &text});
}

// A line of a list's code as the entry before read it, with the columns
// of its code and parameters (0 where there is none): entries that share
// a list are often written alike, line for line.
struct read_line {
	std::string_view text;
	std::array<int, 3> columns;
};

// The judgements of the latest list of one kind: entries that share a
// list, as many do, are judged once, and a line written as the same
// code's line of the entry before has its fields.
struct judged_list {
	Bytes codes;
	std::vector<judgement> found;
	std::vector<read_line> lines; // by code
	bool any = false;
};

// The fields of a line are found only for the lines that have a finding.
// The texts stay in last until it judges another list.
void add_list(held_findings &out, const char *list, int base, const Bytes &codes, const std::vector<TokenPlace> &places,
              const game_counts &counts, LineCursor &lines, judged_list &last)
{
	if (!last.any || last.codes != codes) {
		last.found.clear();
		judge_list(list, base, tokens_of(codes, base), counts, last.found);
		last.codes = codes;
		last.lines.clear();
		last.any = true;
	}
	if (last.lines.size() < places.size())
		last.lines.resize(places.size());
	std::size_t read = places.size();
	const std::array<int, 3> *columns = nullptr;
	for (const judgement &j : last.found) {
		std::size_t k = static_cast<std::size_t>(j.field / 3);
		if (k >= places.size())
			continue;
		if (k != read) {
			read_line &seen = last.lines[k];
			std::string_view text = line_text(lines, places[k].line);
			if (text != seen.text) {
				TokenFields fields = token_fields(lines, places[k]);
				seen.text = text;
				int f = 0;
				for (const Field *at : {&fields.code, &fields.parameters[0], &fields.parameters[1]})
					seen.columns[f++] = at->line > 0 ? at->column : 0;
			}
			columns = &seen.columns;
		}
		read = k;
		// A field found on the entry before's line stands on this one.
		int column = (*columns)[static_cast<std::size_t>(j.field % 3)];
		add_shared(out, {column > 0 ? places[k].line : 0, column, 0}, j.text);
	}
}

// A database too large for a variant's 16-bit game addresses, laid out
// afresh, at the first item that no longer fits, as a build tells it.
void add_size_faults(held_findings &out, const Database &db, const SourcePlaces &places)
{
	for (const Variant *v : {&edt80, &edt40}) {
		Bytes image;
		placement p;
		if (!lay_afresh(db, &places, 0, *v, image, p))
			out.own(p.line, p.column, true, p.error);
	}
}

}

namespace {

// The findings of a source come in nine runs, each in the order of its
// lines as the parse attaches lines to the latest item: the mistakes, the
// words whose text another number has, the unreached locations, the exits, the objects' starts, the two tables of
// entries, the settings, a size too large for the game addresses. Merged, ties going to the earlier run, they are
// the findings in line order, by column within a line, each run's own
// order kept; a long source's findings need never be held all at once.
struct finding_run {
	held_findings batch; // the findings of the latest item read
	std::size_t at = 0, item = 0;
	LineCursor lines{nullptr};       // where the run's lines were last read
	judged_list conditions, actions; // of a table's run, which its batch may point into
};

enum : std::size_t {
	run_errors,
	run_words,
	run_unreached,
	run_exits,
	run_starts,
	run_actions,
	run_statuses,
	run_settings,
	run_sizes,
	runs
};

struct finding_source {
	const Database &db;
	const SourcePlaces &places;
	game_counts counts;
	std::array<bool, 256> reached;
	std::vector<judgement> found;
};

const std::vector<Entry> &entries_of(const Database &db, std::size_t run)
{
	return run == run_actions ? db.actions : db.statuses;
}

const std::vector<EntryPlace> &entry_places_of(const SourcePlaces &places, std::size_t run)
{
	return run == run_actions ? places.actions : places.statuses;
}

// Reads items of a run until one has a finding or the run ends; false at its end.
bool refill(finding_source &s, std::size_t run, finding_run &r)
{
	const Database &db = s.db;
	const SourcePlaces &places = s.places;
	r.batch.clear();
	r.at = 0;
	while (r.batch.list.empty()) {
		std::size_t j = r.item++;
		if (run == run_unreached) {
			if (j == 0)
				continue;
			if (j >= db.locations.size())
				return false;
			if (!s.reached[j])
				add(r.batch, places.locations[j].keyword, unreached_fault());
		} else if (run == run_exits) {
			if (j >= db.locations.size())
				return false;
			const std::vector<ExitPlace> &exits = places.locations[j].exits;
			for (std::size_t k = 0; k < db.locations[j].exits.size() && k < exits.size(); k++) {
				const Exit &x = db.locations[j].exits[k];
				s.found.clear();
				judge_exit(k, {x.word, x.to}, s.counts, true, s.found);
				if (s.found.empty())
					continue;
				ExitFields fields = exit_fields(r.lines, exits[k]);
				for (judgement &f : s.found)
					add(r.batch, f.field == 0 ? fields.word : fields.to, std::move(f.text));
			}
		} else if (run == run_starts) {
			if (j >= db.objects.size())
				return false;
			s.found.clear();
			judge_start(db.objects[j].start, s.counts, s.found);
			for (judgement &f : s.found)
				add(r.batch, places.objects[j].start, std::move(f.text));
		} else if (run == run_actions || run == run_statuses) {
			const std::vector<Entry> &entries = entries_of(db, run);
			const std::vector<EntryPlace> &entry_places = entry_places_of(places, run);
			if (j >= entries.size() || j >= entry_places.size())
				return false;
			const Entry &e = entries[j];
			const EntryPlace &p = entry_places[j];
			s.found.clear();
			judge_entry_words(e.verb, e.noun, s.counts, true, s.found);
			for (judgement &f : s.found)
				add(r.batch, f.field == 0 ? p.verb : p.noun, std::move(f.text));
			add_list(r.batch, "condition", condition_base, e.conditions, p.conditions, s.counts, r.lines,
			         r.conditions);
			add_list(r.batch, "action", action_base, e.actions, p.actions, s.counts, r.lines, r.actions);
		} else {
			return false;
		}
	}
	return true;
}

// Whether every field a run may report at comes in line order, by column
// within a line: what the merge takes for granted. An exit's or a code's
// fields stand in column order on a line of their own.
struct order_check {
	int line = 0, column = 0;
	bool ordered = true;
	void at(const Field &f)
	{
		if (f.line == 0)
			return;
		if (f.line < line || (f.line == line && f.column < column))
			ordered = false;
		line = f.line;
		column = f.column;
	}
	void own_line(int l)
	{
		if (l == 0)
			return;
		if (l <= line)
			ordered = false;
		line = l;
		column = 0;
	}
	void tokens(const std::vector<TokenPlace> &list)
	{
		for (const TokenPlace &t : list)
			own_line(t.line);
	}
};

bool runs_in_order(const ParsedSource &parsed)
{
	const SourcePlaces &places = parsed.places;
	order_check unreached, exits, starts;
	for (std::size_t j = 0; j < places.locations.size(); j++) {
		if (j > 0)
			unreached.at(places.locations[j].keyword);
		for (const ExitPlace &x : places.locations[j].exits)
			exits.own_line(x.line);
	}
	for (const ObjectPlace &o : places.objects)
		starts.at(o.start);
	bool ordered = unreached.ordered && exits.ordered && starts.ordered;
	for (const std::vector<EntryPlace> *table : {&places.actions, &places.statuses}) {
		order_check entries;
		for (const EntryPlace &p : *table) {
			entries.at(p.verb);
			entries.at(p.noun);
			entries.tokens(p.conditions);
			entries.tokens(p.actions);
		}
		ordered = ordered && entries.ordered;
	}
	return ordered;
}

bool before(const held_finding &a, const held_finding &b)
{
	return a.line != b.line ? a.line < b.line : a.column < b.column;
}

// The mistakes, the words', the settings' findings and the sizes', few
// enough to be sorted.
void sorted_findings(const ParsedSource &parsed, const game_counts &counts, bool size_faults, finding_run &errors,
                     finding_run &words, finding_run &settings, finding_run &sizes)
{
	for (const SourceError &e : parsed.errors)
		errors.batch.own(e.line, e.column, true, e.text);
	std::stable_sort(errors.batch.list.begin(), errors.batch.list.end(), before);
	const Database &db = parsed.db;
	const SourcePlaces &places = parsed.places;
	std::unordered_map<std::string, std::size_t> first_of_text;
	for (std::size_t k = 0; k < db.vocabulary.size() && k < places.vocabulary.size(); k++) {
		const Word &w = db.vocabulary[k];
		auto [first, added] = first_of_text.emplace(w.text, k);
		const Word &earlier = db.vocabulary[first->second];
		if (!added && earlier.number != w.number)
			add(words.batch, places.vocabulary[k].text,
			    same_text_fault(word_field(w.text), w.number, earlier.number,
			                    "line " + std::to_string(places.vocabulary[first->second].keyword.line)));
	}
	std::stable_sort(words.batch.list.begin(), words.batch.list.end(), before);
	add(settings.batch, places.portable, portable_fault(db.portable, counts));
	const std::pair<int, const Field *> colours[] = {
		{db.text_color, &places.text_color},
		{db.screen_color, &places.screen_color},
		{db.border_color, &places.border_color},
	};
	for (const auto &[value, at] : colours)
		add(settings.batch, *at, colour_fault(value));
	std::stable_sort(settings.batch.list.begin(), settings.batch.list.end(), before);
	if (size_faults)
		add_size_faults(sizes.batch, db, places);
	std::stable_sort(sizes.batch.list.begin(), sizes.batch.list.end(), before);
}

bool sorted_run(std::size_t r)
{
	return r == run_errors || r == run_words || r == run_settings || r == run_sizes;
}

template <typename Emit>
void each_finding(const ParsedSource &parsed, bool sizes, Emit emit_any)
{
	// A name that names nothing of its field's kind is told as a mistake; the
	// number that stands in for it is no finding.
	std::set<std::pair<int, int>> unfit;
	for (const NameUse &u : parsed.uses)
		if (!u.fits)
			unfit.emplace(u.at.line, u.at.column);
	auto emit = [&](const held_finding &f) {
		if (f.error || unfit.empty() || unfit.count({f.line, f.column}) == 0)
			emit_any(f);
	};
	finding_source s{parsed.db, parsed.places, counts_of(parsed.db), reached_by(parsed.db), {}};
	std::array<finding_run, runs> run;
	for (finding_run &r : run)
		r.lines.lines = &parsed.places.lines;
	sorted_findings(parsed, s.counts, sizes, run[run_errors], run[run_words], run[run_settings], run[run_sizes]);
	if (!runs_in_order(parsed)) {
		// Lines out of their items' order: every finding gathered, its
		// own text, and sorted.
		held_findings all; // the sorted runs' texts stay in their runs
		all.list = run[run_errors].batch.list;
		for (std::size_t r = run_unreached; r < run_settings; r++)
			while (refill(s, r, run[r]))
				for (const held_finding &f : run[r].batch.list)
					all.own(f.line, f.column, f.error, *f.text);
		for (std::size_t r : {run_words, run_settings, run_sizes})
			all.list.insert(all.list.end(), run[r].batch.list.begin(), run[r].batch.list.end());
		std::stable_sort(all.list.begin(), all.list.end(), before);
		for (const held_finding &f : all.list)
			emit(f);
		return;
	}
	std::array<bool, runs> live{};
	for (std::size_t r = 0; r < runs; r++)
		live[r] = sorted_run(r) ? !run[r].batch.list.empty() : refill(s, r, run[r]);
	auto head = [&run](std::size_t r) -> const held_finding & { return run[r].batch.list[run[r].at]; };
	for (;;) {
		// The earliest head, and the earliest of the others.
		std::size_t next = runs, other = runs;
		for (std::size_t r = 0; r < runs; r++) {
			if (!live[r])
				continue;
			if (next == runs || before(head(r), head(next))) {
				other = next;
				next = r;
			} else if (other == runs || before(head(r), head(other))) {
				other = r;
			}
		}
		if (next == runs)
			return;
		// The run goes on alone while it comes before the others, as a
		// table's findings do for thousands of lines.
		finding_run &r = run[next];
		do {
			emit(r.batch.list[r.at]);
			if (++r.at == r.batch.list.size()) {
				live[next] = !sorted_run(next) && refill(s, next, r);
				break;
			}
		} while (other == runs || before(head(next), head(other)) ||
		         (next < other && !before(head(other), head(next))));
	}
}

}

std::vector<source_finding> check_source(const ParsedSource &parsed, bool sizes)
{
	std::vector<source_finding> out;
	each_finding(parsed, sizes, [&out](const held_finding &f) {
		out.push_back({f.line, f.column, f.error, *f.text});
	});
	return out;
}

int check_source_text(std::string_view text, const char *name, void (*let_go)(std::string_view))
{
	bool any = false;
	std::string line; // for a line longer than the room the output lends
	std::string_view file = name;
	each_finding(parse_source(text, let_go, false), true, [&](const held_finding &f) {
		std::string_view finding = *f.text;
		std::size_t room = positioned_room(file, "", finding);
		if (room <= out_space_limit) {
			char *at = out_space(room);
			out_commit(
				static_cast<std::size_t>(put_positioned(at, file, f.line, f.column, "", finding) - at));
		} else {
			line.clear();
			put_positioned(line, file, f.line, f.column, "", finding);
			out_run(line.data(), line.size());
		}
		any = true;
	});
	out_finish();
	return any ? 1 : 0;
}

ParsedSource source_for_build(std::string_view text, const char *name, void (*let_go)(std::string_view))
{
	ParsedSource parsed = parse_source(text, let_go, false);
	if (!parsed.errors.empty()) {
		warn(error_lines(parsed.errors, name));
		end_run(1);
	}
	// Gathered into blocks, as standard error writes each call at once;
	// each line written in place.
	std::string block(1 << 16, '\0');
	std::size_t used = 0;
	std::string_view file = name;
	// The host's layout, not a fresh one, decides whether the build fits.
	each_finding(parsed, false, [&](const held_finding &f) {
		std::string_view finding = *f.text;
		std::size_t room = positioned_room(file, "warning: ", finding);
		if (block.size() - used < room) {
			warn_lines({block.data(), used});
			used = 0;
			if (block.size() < room)
				block.resize(room);
		}
		char *at = block.data() + used;
		used += static_cast<std::size_t>(put_positioned(at, file, f.line, f.column, "warning: ", finding) - at);
	});
	warn_lines({block.data(), used});
	return parsed;
}
