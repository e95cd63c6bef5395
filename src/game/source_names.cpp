// Names for a database's items: an item's title (the inverse stretch its
// text opens with) or its first words, lower case, made unique with "_2",
// "_3"; or the names an earlier source gave the same item numbers.
#include "source_names.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "../format/reader.h"
#include "../format/tables.h"
#include "../writer/message.h"
#include "../writer/output.h"
#include "game_source.h"
#include "names.h"

namespace {

struct named_table {
	builder::item_kind kind;
	table_id table;
	std::vector<std::string> source_names::*names;
	const char *fallback; // the name's start for a text with no word to make it of
	bool article;         // a leading "a", "an" or "the" is no part of the name
};

// clang-format off
constexpr named_table named_tables[] = {
	{builder::item_kind::message,  table_messages,        &source_names::messages,  "message",  false},
	{builder::item_kind::location, table_locations,       &source_names::locations, "location", false},
	{builder::item_kind::object,   table_objects,         &source_names::objects,   "object",   true},
	{builder::item_kind::system,   table_system_messages, &source_names::systems,   "system",   false},
};
// clang-format on

std::string made_name(const text_item &t, const named_table &table, std::size_t number)
{
	bool titled = !t.inverse.empty() && t.inverse[0].first == 0;
	std::size_t title = titled ? static_cast<std::size_t>(t.inverse[0].second) : 0;
	return builder::made_name(t.text, title, table.article, table.fallback, number);
}

// Names only join taken, so a made name's suffixes below the one it last
// took stay taken: many items whose texts open alike are named without
// trying each suffix again.
std::string unique(const std::string &name, std::unordered_set<std::string> &taken,
                   std::unordered_map<std::string, int> &suffixes)
{
	int &suffix = suffixes.try_emplace(name, 2).first->second;
	std::string tried = builder::unique_name(
		name, [&taken](const std::string &n) { return taken.count(n) != 0; }, suffix);
	taken.insert(tried);
	return tried;
}

// An earlier source's names by item number.
builder::ParsedSource old_source(const char *old)
{
	std::ifstream in(old, std::ios::binary);
	if (!in)
		fatal("Unable to load the source of --names-from");
	std::ostringstream text;
	text << in.rdbuf();
	builder::ParsedSource parsed = builder::parse_source(text.str());
	if (!parsed.errors.empty()) {
		warn(builder::error_lines(parsed.errors, old));
		end_run(1);
	}
	return parsed;
}

}

void name_items(const char *old, source_names &names)
{
	std::unordered_set<std::string> taken;
	std::unordered_map<std::string, int> suffixes;
	std::size_t old_counts[std::size(named_tables)] = {};
	if (old != nullptr) {
		builder::ParsedSource parsed = old_source(old);
		for (const builder::NameDefinition &d : parsed.names) {
			taken.insert(d.name);
			if (d.kind == builder::item_kind::flag) {
				if (names.flags[d.number].empty())
					names.flags[d.number] = d.name;
				continue;
			}
			for (const named_table &t : named_tables)
				if (t.kind == d.kind) {
					std::vector<std::string> &list = names.*t.names;
					if (list.size() <= d.number)
						list.resize(d.number + std::size_t{1});
					list[d.number] = d.name;
				}
		}
		const builder::Database &db = parsed.db;
		const std::size_t counts[] = {db.messages.size(), db.locations.size(), db.objects.size(),
		                              db.system_messages.size()}; // in the order of named_tables
		std::copy(std::begin(counts), std::end(counts), old_counts);
	}
	for (std::size_t k = 0; k < std::size(named_tables); k++) {
		const named_table &t = named_tables[k];
		std::vector<std::string> &list = names.*t.names;
		int count = 0;
		if (!fetch_count(t.table, count))
			count = 0;
		list.resize(static_cast<std::size_t>(count));
		text_cursor texts{text_table_of(t.table), count};
		text_span span;
		bool readable = true;
		for (std::size_t i = 0; i < list.size(); i++) {
			text_item text{};
			if (readable && !(readable = next(texts, span) == step::item))
				text = {};
			else if (readable)
				decode_text(span, true, text);
			if (i >= old_counts[k])
				list[i] = unique(made_name(text, t, i), taken, suffixes);
			if (text.end == text_end::zero)
				readable = false;
		}
	}
}
