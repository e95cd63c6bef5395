// The bytes each kept table uses, read from the loaded image as the views
// read it: its pointers, its items and their lists. Counting a byte that
// several tables share for each of them costs a difference array nothing,
// so thousands of entries that share one long list are cheap.
#include "room.h"

#include <algorithm>
#include <cstdint>

#include "../format/reader.h"
#include "../image/image.h"

namespace builder {

namespace {

// The header's field that points at each table, in the builder's order.
constexpr std::size_t field_of(int t)
{
	return static_cast<std::size_t>(tables[table_built(t)].address_pos);
}

struct Marks {
	std::vector<std::int32_t> starts; // +1 where a used run begins, -1 where it ends
	void mark(offset_t from, std::size_t count)
	{
		offset_t size = static_cast<offset_t>(starts.size()) - 1;
		offset_t to = from + static_cast<offset_t>(std::min<std::size_t>(count, starts.size()));
		from = std::clamp<offset_t>(from, 0, size);
		to = std::clamp<offset_t>(to, 0, size);
		if (from < to) {
			starts[static_cast<std::size_t>(from)]++;
			starts[static_cast<std::size_t>(to)]--;
		}
	}
};

constexpr table_id row_of(int t)
{
	return static_cast<table_id>(table_built(t));
}

// Where the header's field for table t points, as an image offset.
offset_t start_of(int t)
{
	offset_t at = -offset_data;
	fetch_table_at(row_of(t), at);
	return at;
}

std::vector<const Bytes *> texts_of(const Database &db, int t)
{
	std::vector<const Bytes *> texts;
	if (t == message_table || t == system_table)
		for (const Bytes &b : t == message_table ? db.messages : db.system_messages)
			texts.push_back(&b);
	if (t == location_text_table)
		for (const Location &l : db.locations)
			texts.push_back(&l.description);
	if (t == object_text_table)
		for (const Object &o : db.objects)
			texts.push_back(&o.description);
	return texts;
}

// A kept table is held as the views read it, so its texts are read whole.
void mark_texts(const Database &db, int t, Marks &m)
{
	std::vector<const Bytes *> texts = texts_of(db, t);
	text_cursor c{text_table_of(row_of(t)), static_cast<int>(texts.size())};
	text_span span;
	std::size_t i = 0;
	for (const Bytes *text : texts) {
		if (step s = next(c, span); text->empty() || (s != step::item && s != step::lost))
			break;
		m.mark(c.start, text->size());
		i++;
		if (text->back() == 0)
			break;
	}
	m.mark(start_of(t), 2 * i);
}

void mark_entries(const std::vector<Entry> &entries, int t, Marks &m)
{
	m.mark(start_of(t), 4 * entries.size() + 1);
	entry_cursor c{entry_tables[t == action_table ? 0 : 1], false};
	for (const Entry &x : entries)
		if (next(c) == step::item)
			m.mark(c.entry.lists - offset_data, x.conditions.size() + x.actions.size() + 2);
}

void mark_table(const Database &db, int t, Marks &m)
{
	offset_t at = start_of(t);
	switch (t) {
	case vocabulary_table:
		m.mark(at, 5 * db.vocabulary.size());
		break;
	case movement_table: {
		// Every location's pointer, though the lists are read from the first.
		m.mark(at, 2 * std::max<std::size_t>(1, db.locations.size()));
		std::size_t bytes = 0;
		for (const Location &l : db.locations)
			bytes += 2 * l.exits.size() + 1;
		if (exit_cursor c{static_cast<int>(db.locations.size())}; open(c))
			m.mark(c.r, bytes);
		break;
	}
	case object_start_table:
		m.mark(at, db.objects.size());
		break;
	case action_table:
	case status_table:
		mark_entries(t == action_table ? db.actions : db.statuses, t, m);
		break;
	default:
		mark_texts(db, t, m);
	}
}

}

std::size_t table_field(int t)
{
	return field_of(t);
}

Use used_bytes(const Database &db, const bool keep[table_count])
{
	Marks m{std::vector<std::int32_t>(static_cast<std::size_t>(buffer_size) + 1, 0)};
	m.mark(0, header::size);
	for (int t = 0; t < table_count; t++)
		if (keep[t])
			mark_table(db, t, m);
	Use use(std::max<std::size_t>(static_cast<std::size_t>(buffer_size), header::size), false);
	std::int32_t depth = 0;
	for (std::size_t p = 0; p < use.size(); p++) {
		depth += p < m.starts.size() ? m.starts[p] : 0;
		use[p] = depth > 0 || p < header::size;
	}
	return use;
}

std::size_t take_room(Use &use, std::size_t at, std::size_t size, std::size_t limit)
{
	auto room_at = [&](std::size_t p) {
		std::size_t end = p;
		while (end < use.size() && !use[end] && end - p < size)
			end++;
		return end == use.size() || end - p >= size;
	};
	std::size_t spot = use.size();
	if (at >= header::size && at < use.size() && at + size <= limit && !use[at] && room_at(at)) {
		spot = at;
	} else {
		for (std::size_t p = header::size; p < use.size(); p++)
			if (!use[p] && use[p - 1] && room_at(p)) {
				spot = p;
				break;
			}
	}
	if (spot + size > limit)
		return limit + 1;
	if (spot + size > use.size())
		use.resize(spot + size, false);
	std::fill(use.begin() + static_cast<std::ptrdiff_t>(spot),
	          use.begin() + static_cast<std::ptrdiff_t>(spot + size), true);
	return spot;
}

}
