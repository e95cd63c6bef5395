#include "uses.h"

#include <array>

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

static void note_parameters(const std::vector<token_item> &list, user by, int index)
{
	for (const token_item &t : list)
		for (int p = 0; t.row != nullptr && p < t.row->parameters; p++)
			for (int k = 0; k < 3; k++)
				if (parameter_kind(t.row, p) == target_kinds[k])
					note_use(static_cast<target>(k), t.parameters[p], by, index);
}

// A fault only ends the gathering: the page meets it again where it
// happens, and says so there.
std::int64_t gather_uses()
{
	for (auto &kind : used)
		for (uses &u : kind)
			u = uses{};
	std::int64_t exit_count = 0;
	offset_t r;
	int count;
	std::vector<exit_item> exits;
	if (fetch_movement_start(r) && fetch_byte(hdr_locations, count))
		for (int j = 0; j < count && fetch_exits(r, exits); j++)
			for (const exit_item &x : exits) {
				note_use(to_location, x.to, by_exits, j);
				exit_count++;
			}
	int address, start;
	if (fetch_word(hdr_object_starts, address) && fetch_byte(hdr_objects, count))
		for (int j = 0; j < count && fetch_object_start(j, address - offset_data, start); j++)
			if (start_state(start) == nullptr)
				note_use(to_location, start, by_start, j);
	entry_item entry;
	bool done = false;
	for (user by : {by_action, by_status}) {
		if (!fetch_word(by == by_action ? hdr_action_table : hdr_status_table, address))
			continue;
		int n = 0;
		for (offset_t e = address - offset_data; fetch_entry(e, entry, done) && !done; e += 4, n++) {
			note_parameters(entry.conditions, by, n);
			note_parameters(entry.actions, by, n);
		}
	}
	return exit_count;
}

const uses &uses_of(target t, int n)
{
	return used[t][static_cast<std::size_t>(n)];
}
