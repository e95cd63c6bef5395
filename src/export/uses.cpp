#include "uses.h"

#include <array>
#include <bitset>
#include <utility>

#include "reader.h"

static std::array<uses, 256> used[3];

// A user that names an item twice in a row is one use.
static void note_use(target t, int value, user by, int index)
{
	uses &u = used[t][static_cast<std::size_t>(value)];
	if (u.total > 0 && u.last.by == by && u.last.index == index)
		return;
	u.last = {by, index};
	if (u.first.size() < uses_kept)
		u.first.push_back(u.last);
	u.total++;
}

// The items a list names, each once, in the order named.
static void note_parameters(const std::vector<token_item> &list, std::vector<std::pair<target, int>> &named,
                            std::bitset<3 * 256> &seen)
{
	for (const token_item &t : list)
		for (int p = 0; t.row != nullptr && p < t.row->parameters; p++)
			for (int k = 0; k < 3; k++)
				if (parameter_kind(t.row, p) == target_kinds[k] && !seen[static_cast<std::size_t>(k * 256 + t.parameters[p])]) {
					seen.set(static_cast<std::size_t>(k * 256 + t.parameters[p]));
					named.push_back({static_cast<target>(k), t.parameters[p]});
				}
}

static std::array<bool, 256> reached;
static bool reach_known;

// A fault only ends the gathering: the page meets it again where it
// happens, and says so there.
std::int64_t gather_uses(const game_counts &counts)
{
	for (auto &kind : used)
		for (uses &u : kind)
			u = uses{};
	reached = {};
	std::int64_t exit_count = 0;
	offset_t r;
	std::vector<exit_item> exits;
	reach_known = fetch_movement_start(r);
	for (int j = 0; reach_known && j < counts.locations; j++) {
		reach_known = fetch_exits(r, exits);
		// A list cut short by a fault is no row of the page.
		for (const exit_item &x : reach_known ? exits : std::vector<exit_item>{}) {
			note_use(to_location, x.to, by_exits, j);
			reached[static_cast<std::size_t>(x.to)] = true;
			exit_count++;
		}
	}
	bool by_exits_alone = true;
	for (int n = 1; n < counts.locations; n++)
		by_exits_alone = by_exits_alone && reached[static_cast<std::size_t>(n)];
	int address, start;
	if (fetch_word(hdr_object_starts, address))
		for (int j = 0; j < counts.objects && fetch_object_start(j, address - offset_data, start); j++)
			if (start_state(start) == nullptr)
				note_use(to_location, start, by_start, j);
	// Entries that share their lists name the same items.
	std::vector<std::pair<target, int>> named;
	int last = -1;
	for (user by : {by_action, by_status}) {
		int stopped;
		bool whole = walk_entries(entry_tables[by - by_action], stopped, [&](int n, const entry_item &entry) {
			if (entry.lists != last) {
				last = entry.lists;
				named.clear();
				std::bitset<3 * 256> seen;
				for (const std::vector<token_item> *list : {&entry.conditions, &entry.actions})
					note_parameters(*list, named, seen);
				for (const token_item &a : entry.actions)
					if (is_goto(a))
						reached[static_cast<std::size_t>(a.parameters[0])] = true;
			}
			for (const auto &[t, value] : named)
				note_use(t, value, by, n);
		});
		reach_known = reach_known && (whole || by_exits_alone);
	}
	return exit_count;
}

bool is_reached(int n)
{
	return !reach_known || n == 0 || reached[static_cast<std::size_t>(n)];
}

const uses &uses_of(target t, int n)
{
	return used[t][static_cast<std::size_t>(n)];
}
