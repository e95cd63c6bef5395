// A database laid out afresh, and when it passes the 16-bit game
// addresses, the first item that no longer fits: found by laying ever
// fewer items of the table where the layout first passes them.
#include "place.h"

#include <algorithm>
#include <string>

namespace builder {

namespace {

struct item_kind {
	const char *name;
	std::size_t (*count)(const Database &);
	void (*take_first)(const Database &, Database &, std::size_t); // the items its layout reads
	Field (*place)(const SourcePlaces &, std::size_t);             // where item i stands in its source
};

// The first n items, cut from those taken before or grown by the ones
// missing: the search for the item that no longer fits takes ever other
// numbers of one table, whose items can be most of a long source.
template <typename T>
void take(const std::vector<T> &items, std::vector<T> &to, std::size_t n)
{
	n = std::min(n, items.size());
	if (to.size() > n)
		to.resize(n);
	to.insert(to.end(), items.begin() + static_cast<std::ptrdiff_t>(to.size()),
	          items.begin() + static_cast<std::ptrdiff_t>(n));
}

template <typename T>
Field keyword_of(const std::vector<T> &places, std::size_t i)
{
	return i < places.size() ? places[i].keyword : Field{};
}

Field exits_of(const SourcePlaces &s, std::size_t i)
{
	if (i < s.locations.size() && !s.locations[i].exits.empty())
		return s.locations[i].first_exit;
	return keyword_of(s.locations, i);
}

Field start_of(const SourcePlaces &s, std::size_t i)
{
	return i < s.objects.size() ? s.objects[i].start : Field{};
}

// clang-format off
constexpr item_kind kinds[table_count] = {
	{"word",           [](const Database &d) { return d.vocabulary.size(); },
	 [](const Database &d, Database &to, std::size_t n) { take(d.vocabulary, to.vocabulary, n); },
	 [](const SourcePlaces &s, std::size_t i) { return keyword_of(s.vocabulary, i); }},
	{"message",        [](const Database &d) { return d.messages.size(); },
	 [](const Database &d, Database &to, std::size_t n) { take(d.messages, to.messages, n); },
	 [](const SourcePlaces &s, std::size_t i) { return keyword_of(s.messages, i); }},
	{"location",       [](const Database &d) { return d.locations.size(); },
	 [](const Database &d, Database &to, std::size_t n) { take(d.locations, to.locations, n); },
	 [](const SourcePlaces &s, std::size_t i) { return keyword_of(s.locations, i); }},
	{"object",         [](const Database &d) { return d.objects.size(); },
	 [](const Database &d, Database &to, std::size_t n) { take(d.objects, to.objects, n); },
	 [](const SourcePlaces &s, std::size_t i) { return keyword_of(s.objects, i); }},
	{"system message", [](const Database &d) { return d.system_messages.size(); },
	 [](const Database &d, Database &to, std::size_t n) { take(d.system_messages, to.system_messages, n); },
	 [](const SourcePlaces &s, std::size_t i) { return keyword_of(s.system_messages, i); }},
	{"the exits of location", [](const Database &d) { return d.locations.size(); },
	 [](const Database &d, Database &to, std::size_t n) { take(d.locations, to.locations, n); }, exits_of},
	{"the start of object", [](const Database &d) { return d.objects.size(); },
	 [](const Database &d, Database &to, std::size_t n) { take(d.objects, to.objects, n); }, start_of},
	{"action entry",   [](const Database &d) { return d.actions.size(); },
	 [](const Database &d, Database &to, std::size_t n) { take(d.actions, to.actions, n); },
	 [](const SourcePlaces &s, std::size_t i) { return keyword_of(s.actions, i); }},
	{"status entry",   [](const Database &d) { return d.statuses.size(); },
	 [](const Database &d, Database &to, std::size_t n) { take(d.statuses, to.statuses, n); },
	 [](const SourcePlaces &s, std::size_t i) { return keyword_of(s.statuses, i); }},
};
// clang-format on

// Whether the tables before t, then t's first n items, fit; part holds
// the items of t taken before, and then these.
bool first_items_fit(const Bytes &before, const Stored &pool, const Variant &v, const Database &db, int t,
                     std::size_t n, Database &part)
{
	kinds[t].take_first(db, part, n);
	Bytes image = before;
	Stored shared;
	shared.overlaps = pool.overlaps;
	shared.keep_below = address_limit(v);
	shared.under = &pool;
	shared.sizes = pool.sizes;
	lay_table(image, v, part, t, shared);
	return fits(image, v);
}

}

bool lay_afresh(const Database &db, const SourcePlaces *places, std::uint8_t unused, const Variant &v, Bytes &image,
                placement &p)
{
	// Items shared by overlaps too only when sharing whole items and tails
	// passes the addresses: it costs more, and the quick bytes stay as
	// they always were.
	int over = -1;
	Bytes before;
	Stored before_pool;
	for (bool overlaps : {false, true}) {
		image.assign(header::size, 0);
		image[0] = unused;
		put_settings(image, db);
		Stored pool;
		look_for(pool, db);
		pool.overlaps = overlaps;
		// Without overlaps the layout only says whether it fits.
		if (!overlaps)
			pool.keep_below = address_limit(v);
		over = -1;
		for (int t = 0; t < table_count; t++) {
			if (over < 0) {
				before = image;
				before_pool = pool;
			}
			lay_table(image, v, db, t, pool);
			if (over < 0 && !fits(image, v))
				over = t;
			if (over >= 0 && !overlaps)
				break; // laid again with overlaps, which alone tell how much is too much
		}
		if (over < 0)
			return true;
	}
	// The smallest number of items that passes the addresses; its last
	// is the one that no longer fits.
	std::size_t low = 0, high = kinds[over].count(db);
	Database part;
	part.vocabulary.clear(); // holds what is taken, no end entry of its own
	while (low + 1 < high) {
		std::size_t middle = low + (high - low) / 2;
		(first_items_fit(before, before_pool, v, db, over, middle, part) ? low : high) = middle;
	}
	std::size_t item = high > 0 ? high - 1 : 0;
	Field at = places != nullptr ? kinds[over].place(*places, item) : Field{};
	p.line = at.line > 0 ? at.line : db.lines[over] > 0 ? db.lines[over] : 1;
	p.column = at.line > 0 ? at.column : 1;
	p.error = std::string(kinds[over].name) + " " + std::to_string(item) + " does not fit: the database is " +
	          std::to_string(image.size() - address_limit(v)) +
	          " bytes too large for the 16-bit game addresses of " + v.file_name;
	return false;
}

}
