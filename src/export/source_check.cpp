// A source is checked on the database it describes, by the judgements of
// the database check, so that both say the same of the same item.
#include "source_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "../game/place.h"
#include "../writer/output.h"
#include "refs.h"

using namespace builder;

namespace {

// A word's text as word_field writes it.
std::string text_field(const std::string &text)
{
	std::uint8_t bytes[4] = {' ', ' ', ' ', ' '};
	for (std::size_t k = 0; k < 4 && k < text.size(); k++)
		bytes[k] = static_cast<std::uint8_t>(text[k]);
	return word_field(bytes);
}

}

game_counts counts_of(const Database &db)
{
	game_counts counts;
	counts.locations = static_cast<int>(db.locations.size());
	counts.objects = static_cast<int>(db.objects.size());
	counts.messages = static_cast<int>(db.messages.size());
	for (const Word &w : db.vocabulary) {
		std::size_t n = w.number;
		if (!counts.words[n])
			counts.word_texts[n] = text_field(w.text);
		counts.words[n] = true;
	}
	return counts;
}

namespace {

// A list as the database check reads it: each code with as many
// parameters as its row takes.
std::vector<token_item> tokens_of(const Bytes &list, int base)
{
	std::vector<token_item> tokens;
	for (std::size_t at = 0; at < list.size();) {
		token_item t{list[at], token_row(list[at], base), {0, 0}};
		at++;
		for (int p = 0; t.row != nullptr && p < t.row->parameters && at < list.size(); p++)
			t.parameters[p] = list[at++];
		tokens.push_back(t);
	}
	return tokens;
}

// Where the exits and the GOTOs lead.
std::array<bool, 256> reached_by(const Database &db)
{
	std::array<bool, 256> reached{};
	for (const Location &l : db.locations)
		for (const Exit &x : l.exits)
			reached[x.to] = true;
	for (const std::vector<Entry> *table : {&db.actions, &db.statuses})
		for (const Entry &e : *table)
			for (const token_item &t : tokens_of(e.actions, action_base))
				if (is_goto(t))
					reached[static_cast<std::size_t>(t.parameters[0])] = true;
	return reached;
}

// A finding at a field; one without a place belongs to a faulty line,
// which is reported already.
void add(std::vector<source_finding> &out, const Field &at, const std::string &text)
{
	if (at.line > 0 && !text.empty())
		out.push_back({at.line, at.column, false, text});
}

void add_list(std::vector<source_finding> &out, const char *list, int base, const Bytes &codes,
              const std::vector<TokenPlace> &places, const game_counts &counts)
{
	std::vector<judgement> found;
	judge_list(list, base, tokens_of(codes, base), counts, found);
	for (const judgement &j : found) {
		std::size_t k = static_cast<std::size_t>(j.field / 3);
		if (k >= places.size())
			continue;
		int f = j.field % 3;
		add(out, f == 0 ? places[k].code : places[k].parameters[f - 1], j.text);
	}
}

// A database too large for a variant's 16-bit game addresses, laid out
// afresh, at the first item that no longer fits, as a build tells it.
void add_size_faults(std::vector<source_finding> &out, const Database &db, const SourcePlaces &places)
{
	for (const Variant *v : {&edt80, &edt40}) {
		Bytes image;
		placement p;
		if (!lay_afresh(db, &places, 0, *v, image, p))
			out.push_back({p.line, p.column, true, p.error});
	}
}

}

std::vector<source_finding> check_source(const ParsedSource &parsed, bool sizes)
{
	const Database &db = parsed.db;
	const SourcePlaces &places = parsed.places;
	game_counts counts = counts_of(db);
	std::vector<source_finding> out;
	for (const SourceError &e : parsed.errors)
		out.push_back({e.line, e.column, true, e.text});

	std::unordered_map<std::string, std::size_t> first_of_text;
	for (std::size_t k = 0; k < db.vocabulary.size() && k < places.vocabulary.size(); k++) {
		const Word &w = db.vocabulary[k];
		auto [first, added] = first_of_text.emplace(w.text, k);
		const Word &earlier = db.vocabulary[first->second];
		if (!added && earlier.number != w.number)
			add(out, places.vocabulary[k].text,
			    same_text_fault(text_field(w.text), w.number, earlier.number,
			                    "line " + std::to_string(places.vocabulary[first->second].keyword.line)));
	}
	std::array<bool, 256> reached = reached_by(db);
	for (std::size_t n = 1; n < db.locations.size(); n++)
		if (!reached[n])
			add(out, places.locations[n].keyword, unreached_fault());
	std::vector<judgement> found;
	for (std::size_t j = 0; j < db.locations.size(); j++) {
		const std::vector<ExitPlace> &exits = places.locations[j].exits;
		for (std::size_t k = 0; k < db.locations[j].exits.size() && k < exits.size(); k++) {
			const Exit &x = db.locations[j].exits[k];
			found.clear();
			judge_exit(k, {x.word, x.to}, counts, true, found);
			for (const judgement &f : found)
				add(out, f.field == 0 ? exits[k].word : exits[k].to, f.text);
		}
	}
	for (std::size_t j = 0; j < db.objects.size(); j++) {
		found.clear();
		judge_start(db.objects[j].start, counts, found);
		for (const judgement &f : found)
			add(out, places.objects[j].start, f.text);
	}
	const std::pair<const std::vector<Entry> *, const std::vector<EntryPlace> *> tables[] = {
		{&db.actions, &places.actions}, {&db.statuses, &places.statuses},
	};
	for (const auto &[entries, entry_places] : tables)
		for (std::size_t n = 0; n < entries->size() && n < entry_places->size(); n++) {
			const Entry &e = (*entries)[n];
			const EntryPlace &p = (*entry_places)[n];
			found.clear();
			judge_entry_words(e.verb, e.noun, counts, true, found);
			for (const judgement &f : found)
				add(out, f.field == 0 ? p.verb : p.noun, f.text);
			add_list(out, "condition", condition_base, e.conditions, p.conditions, counts);
			add_list(out, "action", action_base, e.actions, p.actions, counts);
		}
	add(out, places.portable, portable_fault(db.portable, counts));
	const std::pair<int, const Field *> colours[] = {
		{db.text_color, &places.text_color}, {db.screen_color, &places.screen_color},
		{db.border_color, &places.border_color},
	};
	for (const auto &[value, at] : colours)
		add(out, *at, colour_fault(value));
	// Only a sound database is laid out, as only such a one is built.
	if (sizes && parsed.errors.empty())
		add_size_faults(out, db, places);

	// A name that names nothing of its field's kind is told as a mistake; the
	// number that stands in for it is no finding.
	std::set<std::pair<int, int>> unfit;
	for (const NameUse &u : parsed.uses)
		if (!u.fits)
			unfit.emplace(u.at.line, u.at.column);
	if (!unfit.empty())
		std::erase_if(out, [&unfit](const source_finding &f) { return !f.error && unfit.count({f.line, f.column}) != 0; });
	std::stable_sort(out.begin(), out.end(), [](const source_finding &a, const source_finding &b) {
		return a.line != b.line ? a.line < b.line : a.column < b.column;
	});
	return out;
}

int check_source_text(std::string_view text, const char *name)
{
	std::vector<source_finding> found = check_source(parse_source(text));
	for (const source_finding &f : found)
		out_str((std::string(name) + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.text +
		         "\n").c_str());
	out_finish();
	return found.empty() ? 0 : 1;
}

ParsedSource source_for_build(std::string_view text, const char *name)
{
	ParsedSource parsed = parse_source(text);
	if (!parsed.errors.empty()) {
		std::fprintf(stderr, "%s\n", error_lines(parsed.errors, name).c_str());
		end_run(1);
	}
	// Gathered into blocks, as standard error writes each call at once.
	std::string block;
	// The host's layout, not a fresh one, decides whether the build fits.
	for (const source_finding &f : check_source(parsed, false)) {
		block += std::string(name) + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": warning: " +
		         f.text + "\n";
		if (block.size() >= 1 << 16) {
			std::fwrite(block.data(), 1, block.size(), stderr);
			block.clear();
		}
	}
	std::fwrite(block.data(), 1, block.size(), stderr);
	return parsed;
}
