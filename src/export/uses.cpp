#include "uses.h"

#include <array>
#include <bitset>
#include <unordered_map>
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

// The lists are walked once from each place in them. Lists that begin
// inside one another, or that several entries share, meet the same codes
// from the first place their walks meet, so what is named from a place to
// the end of the action list is found once and kept; entries at successive
// bytes of one long list would otherwise read it once each.
namespace {

struct summary {
	std::bitset<3 * 256> named;   // by target, then item
	bool whole;                   // the lists end inside the image
};

struct walk {
	std::vector<summary> summaries;
	std::unordered_map<offset_t, std::uint32_t> at[2];   // by list, a place's summary
};

}

static walk walked;

// The items a token's parameters name.
static void note_token(const token_entry *row, const int *parameters, summary &s)
{
	for (int p = 0; row != nullptr && p < row->parameters; p++)
		for (int k = 0; k < 3; k++)
			if (parameter_kind(row, p) == target_kinds[k])
				s.named.set(static_cast<std::size_t>(k * 256 + parameters[p]));
}

static std::array<bool, 256> reached;

// What is named from a place in a list to the end of the action list:
// the places not yet summarised are walked forward to one that is, or to
// the end, then summarised backward.
static const summary &summarise(offset_t address, int list)
{
	struct place {
		offset_t address;
		int list;
		summary own;
	};
	std::vector<place> pending;
	const summary *rest = nullptr;
	static const summary ended{{}, true}, cut{{}, false};
	for (;;) {
		auto found = walked.at[list].find(address);
		if (found != walked.at[list].end()) {
			rest = &walked.summaries[found->second];
			break;
		}
		place here{address, list, {{}, true}};
		int code;
		if (!fetch_byte(address - offset_data, code)) {
			rest = &cut;
			break;
		}
		if (code == list_end) {
			pending.push_back(here);
			if (list == 1) {
				rest = &ended;
				break;
			}
			address++;
			list = 1;
			continue;
		}
		const token_entry *row = token_row(code, list_bases[list]);
		int parameters[2] = {0, 0}, count = row != nullptr ? row->parameters : 0;
		bool read = true;
		for (int p = 0; p < count && read; p++)
			read = fetch_byte(address + 1 + p - offset_data, parameters[p]);
		if (!read) {
			rest = &cut;
			break;
		}
		note_token(row, parameters, here.own);
		if (list == 1 && is_goto(token_item{code, row, {parameters[0], parameters[1]}}))
			reached[static_cast<std::size_t>(parameters[0])] = true;
		pending.push_back(here);
		address += 1 + count;
	}
	summary next = *rest;
	for (auto p = pending.rbegin(); p != pending.rend(); ++p) {
		next.named |= p->own.named;
		walked.summaries.push_back(next);
		walked.at[p->list][p->address] = static_cast<std::uint32_t>(walked.summaries.size() - 1);
	}
	if (pending.empty())
		return *rest;
	return walked.summaries.back();
}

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
	int stopped;
	// A list cut short by a fault is no row of the page.
	reach_known = walk_exits(stopped, [&exit_count](int j, const std::vector<exit_item> &exits) {
		for (const exit_item &x : exits) {
			note_use(to_location, x.to, by_exits, j);
			reached[static_cast<std::size_t>(x.to)] = true;
			exit_count++;
		}
	}, counts.locations);
	bool by_exits_alone = true;
	for (int n = 1; n < counts.locations; n++)
		by_exits_alone = by_exits_alone && reached[static_cast<std::size_t>(n)];
	walk_object_starts(stopped, [](int j, int start) {
		if (start_state(start) == nullptr)
			note_use(to_location, start, by_start, j);
	}, counts.objects);
	walked = walk{};
	for (user by : {by_action, by_status}) {
		const entry_table &table = entry_tables[by - by_action];
		int address, verb, noun, lists;
		bool whole = fetch_word(table.pointer_pos, address);
		for (offset_t e = address - offset_data, n = 0; whole; e += 4, n++) {
			if (!fetch_byte(e, verb) || (verb != 0 && (!fetch_byte(e + 1, noun) || !fetch_word(e + 2, lists)))) {
				whole = false;
				break;
			}
			if (verb == 0)
				break;
			const summary &named = summarise(lists, 0);
			if (!named.whole) {
				whole = false;
				break;
			}
			for (int k = 0; k < 3; k++)
				for (int v = 0; v < 256; v++)
					if (named.named[static_cast<std::size_t>(k * 256 + v)])
						note_use(static_cast<target>(k), v, by, static_cast<int>(n));
		}
		reach_known = reach_known && (whole || by_exits_alone);
	}
	walked = walk{};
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
