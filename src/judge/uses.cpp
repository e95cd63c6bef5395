#include "uses.h"

#include <array>
#include <bitset>
#include <unordered_map>
#include <utility>

#include "../format/reader.h"
#include "reach.h"

namespace {

// A user that names an item twice in a row is one use.
void note_use(all_uses &found, target t, int value, user by, int index, int verb = -1, int noun = -1)
{
	uses &u = found.used[t][static_cast<std::size_t>(value)];
	if (u.total > 0 && u.last.by == by && u.last.index == index)
		return;
	u.last = {by, index, verb, noun};
	if (u.first.size() < uses_kept)
		u.first.push_back(u.last);
	u.total++;
}

// What is named from a place in a list to the end of the action list,
// kept for each place the lists are walked from.
struct summary {
	std::bitset<3 * 256> named; // by target, then item
	bool whole;                 // the lists end inside the image
};

summary summarise(list_memo<summary> &walked, offset_t address, int list)
{
	static const summary ended{{}, true}, cut{{}, false};
	return walk_lists(
		walked, address, list, ended, [] { return cut; },
		[](int, const token_item *t, summary rest) {
			for (int p = 0; t != nullptr && t->row != nullptr && p < t->row->parameters; p++)
				for (int k = 0; k < 3; k++)
					if (parameter_kind(t->row, p) == target_kinds[k])
						rest.named.set(static_cast<std::size_t>(k * 256 + t->parameters[p]));
			return rest;
		});
}

}

// A fault only ends the gathering: the page meets it again where it
// happens, and says so there.
std::int64_t gather_uses(const game_counts &counts, all_uses &found)
{
	for (auto &kind : found.used)
		for (uses &u : kind)
			u = uses{};
	found.moves = find_reach(counts);
	std::int64_t exit_count = 0;
	int stopped;
	// A list cut short by a fault is no row of the page.
	walk_exits(
		stopped,
		[&found, &exit_count](int j, const std::vector<exit_item> &exits) {
			for (const exit_item &x : exits) {
				note_use(found, to_location, x.to, by_exits, j);
				exit_count++;
			}
		},
		counts.locations);
	walk_object_starts(
		stopped,
		[&found](int j, int start) {
			if (start_state(start) == nullptr)
				note_use(found, to_location, start, by_start, j);
		},
		counts.objects);
	list_memo<summary> walked;
	for (user by : {by_action, by_status}) {
		walk_entry_heads(entry_tables[by - by_action], stopped,
		                 [&found, &walked, by](int n, int verb, int noun, int lists) {
					 const summary named = summarise(walked, lists, 0);
					 if (!named.whole)
						 return false;
					 for (int k = 0; k < 3; k++)
						 for (int v = 0; v < 256; v++)
							 if (named.named[static_cast<std::size_t>(k * 256 + v)])
								 note_use(found, static_cast<target>(k), v, by, n, verb,
						                          noun);
					 return true;
				 });
	}
	return exit_count;
}

bool is_reached(const all_uses &found, int n)
{
	return is_reached(found.moves, n);
}

const uses &uses_of(const all_uses &found, target t, int n)
{
	return found.used[t][static_cast<std::size_t>(n)];
}
