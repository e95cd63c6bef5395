#include "reach.h"

#include <bitset>
#include <vector>

#include "../format/reader.h"

namespace {

// The locations a list leads to by GOTO from a place in it to the end of
// the action list, kept for each place the lists are walked from.
struct list_reach {
	std::bitset<256> goes;
	bool whole; // the lists end inside the image
};

list_reach walk_reach(list_memo<list_reach> &memo, offset_t address)
{
	static const list_reach ended{{}, true}, cut{{}, false};
	return walk_lists(
		memo, address, 0, ended, [] { return cut; },
		[](int in, const token_item *t, list_reach rest) {
			if (in == 1 && t != nullptr && is_goto(*t))
				rest.goes.set(static_cast<std::size_t>(t->parameters[0]));
			return rest;
		});
}

}

reach find_reach(const game_counts &counts)
{
	reach r;
	int stopped;
	r.known = walk_exits(
		stopped,
		[&r](int, const std::vector<exit_item> &exits) {
			for (const exit_item &x : exits)
				r.reached[static_cast<std::size_t>(x.to)] = true;
		},
		counts.locations);
	auto unreached = [&r, &counts] {
		for (int n = 1; n < counts.locations; n++)
			if (!r.reached[static_cast<std::size_t>(n)])
				return true;
		return false;
	};
	list_memo<list_reach> memo;
	for (const entry_table &t : entry_tables)
		if (r.known && unreached())
			r.known = walk_entry_heads(t, stopped, [&r, &memo](int, int, int, int lists) {
				const list_reach goes = walk_reach(memo, lists);
				for (int n = 0; goes.whole && n < 256; n++)
					if (goes.goes[static_cast<std::size_t>(n)])
						r.reached[static_cast<std::size_t>(n)] = true;
				return goes.whole;
			});
	return r;
}

bool is_reached(const reach &r, int n)
{
	return !r.known || n == 0 || r.reached[static_cast<std::size_t>(n)];
}
