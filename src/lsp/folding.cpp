// Folding: each entry with its "if" and "do" lines, each item whose text
// runs on in "+" lines or holds exits, and each run of items of one kind.
#include "analysis.h"
#include "handlers.h"

namespace lsp {

namespace {

// The items of a run stand no more than this many lines apart.
constexpr int run_gap = 2;

void fold(json &ranges, int first, int last)
{
	if (last > first)
		ranges.push_back({{"startLine", first - 1}, {"endLine", last - 1}});
}

// An item's own lines, and the runs its kind makes.
template <class Place>
void fold_items(json &ranges, const std::vector<Place> &places)
{
	int run_first = 0, run_last = 0;
	for (const Place &p : places) {
		if (p.keyword.line == 0)
			continue;
		int last = std::max(p.last_line, p.keyword.line);
		fold(ranges, p.keyword.line, last);
		if (run_first != 0 && p.keyword.line > run_last + run_gap) {
			fold(ranges, run_first, run_last);
			run_first = 0;
		}
		if (run_first == 0)
			run_first = p.keyword.line;
		run_last = last;
	}
	if (run_first != 0)
		fold(ranges, run_first, run_last);
}

// Words are one line each.
struct word_lines {
	int last_line;
	builder::Field keyword;
};

}

json folding_ranges(session &s, const json &params)
{
	const document &d = open_document(s, params);
	const builder::SourcePlaces &p = d.index->parsed.places;
	json ranges = json::array();
	std::vector<word_lines> words;
	for (const builder::WordPlace &w : p.vocabulary)
		words.push_back({w.keyword.line, w.keyword});
	fold_items(ranges, words);
	fold_items(ranges, p.messages);
	fold_items(ranges, p.locations);
	fold_items(ranges, p.objects);
	fold_items(ranges, p.actions);
	fold_items(ranges, p.statuses);
	fold_items(ranges, p.system_messages);
	return ranges;
}

}
