/*
 * Lays a Database out as the bytes of a game image: a header with settings and table pointers,
 * then the tables one after another. lay_out starts from a zeroed header, writes the settings and
 * calls lay_table in number order, and each table goes in at the image's end with its address put
 * in the header. A Stored pool travels along and remembers where tails of stored items stand, so
 * that later items can reuse them. Pointers are cut to 16 bits while laying, so an image is usable
 * only once fits has passed it.
 */
#include "builder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace builder {

namespace {

constexpr std::string_view security = "NOTWORNCARRIEDNOTCARRCHANCE";

// Header counts are single bytes, so 255 passes and 256 throws instead of wrapping to 0.
std::uint8_t count(std::size_t n)
{
	if (n > 255)
		throw std::length_error("a database holds at most 255 of each kind");
	return static_cast<std::uint8_t>(n);
}

// Pointers that the caller checks with fits once the layout is done.
std::uint16_t unchecked(const Variant &v, std::size_t image_offset)
{
	// The cast drops what is above 16 bits: 0x8000 + 0x8001 comes out as 1.
	return static_cast<std::uint16_t>(v.data_address + image_offset);
}

// step is the base of the rolling hash; mix spreads the hash before the length is added to make a
// key.
constexpr std::uint64_t step = 0x100000001b3, mix = 0x9e3779b97f4a7c15;

// Where the stored bytes of an item stand: at an identical item or a tail
// of one already stored, else appended; every tail of what is appended
// can serve a later item.
std::size_t store(Bytes &image, Stored &stored, const Bytes &item)
{
	std::size_t found = find_stored(image, stored, item);
	if (found != not_stored)
		return found;
	std::size_t at = append(image, item);
	keep_tails(stored, item, at);
	return at;
}

// A table of text pointers followed by the texts themselves; texts that
// are counted but not stored get no pointer. The texts go by pointer: a
// table's texts can be most of a long source.
void lay_texts(Bytes &image, const Variant &v, std::size_t pointer_at, std::vector<const Bytes *> texts, Stored &pool)
{
	// Stops at the first empty text: of A, empty, B only A is stored, and B gets no pointer
	// either.
	std::size_t stored = 0;
	while (stored < texts.size() && !texts[stored]->empty())
		stored++;
	texts.resize(stored);
	std::size_t table = image.size();
	put_word(image, pointer_at, unchecked(v, table));
	// Room for the pointers comes first because the texts are appended behind them; each pointer
	// is filled in once its text has a place.
	image.resize(table + 2 * stored);
	if (pool.overlaps) {
		std::vector<std::size_t> at = store_overlapping(image, pool, texts);
		for (std::size_t i = 0; i < stored; i++)
			put_word(image, table + 2 * i, unchecked(v, at[i]));
		return;
	}
	for (std::size_t i = 0; i < stored; i++)
		put_word(image, table + 2 * i, unchecked(v, store(image, pool, *texts[i])));
}

// The lister follows the first pointer alone, but every location gets
// one, and there is always a first.
void lay_movement(Bytes &image, const Variant &v, const std::vector<Location> &locations)
{
	std::size_t table = image.size();
	put_word(image, header::movement, unchecked(v, table));
	// Sized first and written in place: a long table is laid many times
	// over when a fresh layout looks for the exit that passes the addresses.
	std::size_t at = table + 2 * std::max<std::size_t>(1, locations.size()), size = at;
	// An exit takes two bytes and each list a closing 255. For two locations with one exit and
	// none, the lists start at table + 4 and table + 7, and the image ends at table + 8.
	for (const Location &l : locations)
		size += 2 * l.exits.size() + 1;
	image.resize(size);
	// Without locations this is the only pointer, aimed at the image's end; otherwise the loop
	// writes the same value again for location 0.
	put_word(image, table, unchecked(v, at));
	for (std::size_t j = 0; j < locations.size(); j++) {
		put_word(image, table + 2 * j, unchecked(v, at));
		for (const Exit &e : locations[j].exits) {
			image[at++] = e.word;
			image[at++] = e.to;
		}
		image[at++] = 255;
	}
}

// The entries, a verb 0 that ends them, then each entry's two lists, the
// longest first, so that a list that is the tail of a longer one finds
// that one stored whatever the order of their entries.
void lay_entries(Bytes &image, const Variant &v, std::size_t pointer_at, const std::vector<Entry> &entries,
                 Stored &pool)
{
	std::size_t table = image.size();
	put_word(image, pointer_at, unchecked(v, table));
	// Four bytes an entry: verb, noun and the address of its lists. The extra byte keeps the 0
	// from resize and is the closing verb.
	image.resize(table + 4 * entries.size() + 1);
	std::vector<Bytes> lists(entries.size());
	std::vector<std::size_t> order(entries.size());
	for (std::size_t i = 0; i < entries.size(); i++) {
		const Entry &e = entries[i];
		put_byte(image, table + 4 * i, e.verb);
		put_byte(image, table + 4 * i + 1, e.noun);
		lists[i] = e.conditions + Bytes{255} + e.actions + Bytes{255};
		order[i] = i;
	}
	if (pool.overlaps) {
		// These point into lists, which must not change size while they are in use.
		std::vector<const Bytes *> items;
		for (const Bytes &list : lists)
			items.push_back(&list);
		std::vector<std::size_t> at = store_overlapping(image, pool, items);
		for (std::size_t i = 0; i < entries.size(); i++)
			put_word(image, table + 4 * i + 2, unchecked(v, at[i]));
		return;
	}
	// Only tails of stored items are found, so 1 255 5 255 must go in before 255 5 255, which then
	// starts at its second byte. order keeps the entry numbers, so each address lands in its own
	// entry.
	std::stable_sort(order.begin(), order.end(),
	                 [&](std::size_t a, std::size_t b) { return lists[a].size() > lists[b].size(); });
	for (std::size_t i : order)
		put_word(image, table + 4 * i + 2, unchecked(v, store(image, pool, lists[i])));
}

// Cuts or fills to the four characters a stored word has: "go" gains two spaces, "north" becomes
// "nort".
std::string padded(const std::string &word)
{
	return (word + "    ").substr(0, 4);
}

// Two lists of items alike in size and in one part of each item.
template <typename T, typename Same>
bool same_items(const std::vector<T> &a, const std::vector<T> &b, Same same)
{
	// Also keeps b[k] in range below.
	if (a.size() != b.size())
		return false;
	for (std::size_t k = 0; k < a.size(); k++)
		if (!same(a[k], b[k]))
			return false;
	return true;
}

// Compares words as lay_table writes them, so "north" and "nort" with one number are the same.
bool same_word(const Word &a, const Word &b)
{
	return a.number == b.number && padded(a.text) == padded(b.text);
}

bool same_exit(const Exit &a, const Exit &b)
{
	return a.word == b.word && a.to == b.to;
}

bool same_entry(const Entry &a, const Entry &b)
{
	return a.verb == b.verb && a.noun == b.noun && a.conditions == b.conditions && a.actions == b.actions;
}

}

// Each bit is flipped: 'A', 65, becomes 190.
Bytes chars(std::string_view s)
{
	Bytes out;
	for (char c : s)
		out.push_back(static_cast<std::uint8_t>(c) ^ 255);
	return out;
}

// The top bit is set before the flip and so ends up clear: 'A' goes from 65 to 193, then to 62.
Bytes inverse(std::string_view s)
{
	Bytes out;
	for (char c : s)
		out.push_back((static_cast<std::uint8_t>(c) | 128) ^ 255);
	return out;
}

// The end mark is added as it is, not flipped.
Bytes text(std::string_view s)
{
	return chars(s) + Bytes{end_mark};
}

Bytes operator+(Bytes a, const Bytes &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

namespace {

// Where the first tail kept with this key stands, the layout under first.
const std::size_t *tail_at(const Stored &stored, std::uint64_t key)
{
	// Lets a trial layout use the tails of the tables before it without copying or changing their
	// pool.
	if (stored.under != nullptr)
		if (const std::size_t *at = tail_at(*stored.under, key))
			return at;
	auto found = stored.tails.find(key);
	return found == stored.tails.end() ? nullptr : &found->second;
}

}

// The hash must give the first byte power 0, as keep_tails does, hence false.
std::size_t find_stored(const Bytes &image, const Stored &stored, const Bytes &item)
{
	std::uint64_t h = bytes_hash(item, false);
	const std::size_t *found = tail_at(stored, h * mix + item.size());
	// The key is only a hash, so the bytes themselves decide. A clash counts as not stored, which
	// costs room but gives no wrong pointer.
	if (!item.empty() && found != nullptr && *found + item.size() <= image.size() &&
	    std::memcmp(image.data() + *found, item.data(), item.size()) == 0)
		return *found;
	return not_stored;
}

// Eight bytes a step, whose products do not wait on each other: a text
// can be most of a long source, and is hashed at every layout tried.
std::uint64_t bytes_hash(const Bytes &bytes, bool from_last)
{
	constexpr std::size_t lanes = 8;
	// powers[k] is step to the k, worked out on the first call; unsigned overflow wraps and is
	// part of the hash.
	static const auto powers = [] {
		std::array<std::uint64_t, lanes + 1> p{1};
		for (std::size_t k = 1; k <= lanes; k++)
			p[k] = p[k - 1] * step;
		return p;
	}();
	const std::uint8_t *b = bytes.data();
	std::size_t n = bytes.size(), blocks = n / lanes, k = 0;
	std::uint64_t h = 0;
	// Here the last byte has power 0, in the other direction the first. Each byte counts as its
	// value plus one, so that zeros add to the hash: one zero gives 1, two give step + 1.
	if (from_last) {
		for (; k < blocks * lanes; k += lanes) {
			std::uint64_t sum = 0;
			for (std::size_t j = 0; j < lanes; j++)
				sum += (b[k + j] + 1u) * powers[lanes - 1 - j];
			// Equals eight single steps, so the result is the same as going byte by byte.
			h = h * powers[lanes] + sum;
		}
		for (; k < n; k++)
			h = h * step + b[k] + 1;
		return h;
	}
	// The power of byte k is step to the k: the last block's first.
	for (k = n; k > blocks * lanes; k--)
		h = h * step + b[k - 1] + 1;
	// k is now a multiple of eight. Of 19 bytes, 18 down to 16 went singly, then come the blocks 8
	// to 15 and 0 to 7.
	for (; k > 0; k -= lanes) {
		std::uint64_t sum = 0;
		for (std::size_t j = 0; j < lanes; j++)
			sum += (b[k - lanes + j] + 1u) * powers[j];
		h = h * powers[lanes] + sum;
	}
	return h;
}

// One walk from the last byte builds each tail's hash on that of the shorter one: three bytes
// stored at 100 have tails at 102, 101 and 100.
void keep_tails(Stored &stored, const Bytes &bytes, std::size_t at)
{
	std::uint64_t h = 0;
	for (std::size_t k = bytes.size(); k-- > 0;) {
		// Must run for skipped tails too, since the longer ones build on it.
		h = h * step + bytes[k] + 1;
		// Tails that start at keep_below or later are left out, as are lengths that sizes does not
		// mark; an empty sizes lets every length through.
		std::size_t size = bytes.size() - k;
		if (at + k >= stored.keep_below ||
		    (!stored.sizes.empty() && (size >= stored.sizes.size() || !stored.sizes[size])))
			continue;
		// Must be made just as in find_stored. The earliest place stays, and a key known to the
		// layout under this one is not kept again.
		std::uint64_t key = h * mix + size;
		if (stored.under == nullptr || tail_at(*stored.under, key) == nullptr)
			stored.tails.try_emplace(key, at + k);
	}
}

// Marks the lengths that items have, so that keep_tails skips tails no item could match. Call it
// before anything is stored; a length missed here only loses sharing.
void look_for(Stored &stored, const Database &db)
{
	std::vector<std::size_t> sizes;
	for (const std::vector<Bytes> *texts : {&db.messages, &db.system_messages})
		for (const Bytes &t : *texts)
			sizes.push_back(t.size());
	for (const Location &l : db.locations)
		sizes.push_back(l.description.size());
	for (const Object &o : db.objects)
		sizes.push_back(o.description.size());
	// The two extra bytes are the 255 behind each list, as lay_entries joins them.
	for (const std::vector<Entry> *entries : {&db.actions, &db.statuses})
		for (const Entry &e : *entries)
			sizes.push_back(e.conditions.size() + e.actions.size() + 2);
	// Starts with one element because an empty sizes would mean no filter.
	stored.sizes.assign(1, false);
	for (std::size_t size : sizes) {
		if (size >= stored.sizes.size())
			stored.sizes.resize(size + 1, false);
		stored.sizes[size] = true;
	}
}

// Throws where unchecked wraps: with data_address 0x8000, offset 0x7fff gives 0xffff and 0x8000
// throws.
std::uint16_t address(const Variant &v, std::size_t image_offset)
{
	std::size_t a = v.data_address + image_offset;
	if (a > 0xffff)
		throw std::length_error("image too large for 16-bit game addresses");
	return static_cast<std::uint16_t>(a);
}

// Writing past the end grows the image, with zeros in the gap.
void put_byte(Bytes &image, std::size_t at, std::uint8_t value)
{
	if (image.size() <= at)
		image.resize(at + 1);
	image[at] = value;
}

// Low byte first: 0x1234 is stored as 0x34, 0x12.
void put_word(Bytes &image, std::size_t at, std::uint16_t value)
{
	put_byte(image, at, static_cast<std::uint8_t>(value & 0xff));
	put_byte(image, at + 1, static_cast<std::uint8_t>(value >> 8));
}

std::size_t append(Bytes &image, const Bytes &bytes)
{
	std::size_t at = image.size();
	image.insert(image.end(), bytes.begin(), bytes.end());
	return at;
}

// Throws std::out_of_range if either byte lies outside the image.
std::uint16_t get_word(const Bytes &image, std::size_t at)
{
	return static_cast<std::uint16_t>(image.at(at) | image.at(at + 1) << 8);
}

// The counts include texts that lay_texts leaves out behind an empty one.
void put_settings(Bytes &image, const Database &db)
{
	put_byte(image, header::text_color, db.text_color);
	put_byte(image, header::screen_color, db.screen_color);
	put_byte(image, header::border_color, db.border_color);
	put_byte(image, header::portable, db.portable);
	put_byte(image, header::objects, count(db.objects.size()));
	put_byte(image, header::locations, count(db.locations.size()));
	put_byte(image, header::messages, count(db.messages.size()));
	put_byte(image, header::system_messages, count(db.system_messages.size()));
}

// With a pool of its own, the table shares bytes only within itself.
void lay_table(Bytes &image, const Variant &v, const Database &db, int table)
{
	Stored pool;
	look_for(pool, db);
	lay_table(image, v, db, table, pool);
}

// The pool's places are offsets into this image, so the two must stay together. The table is
// appended even if the image already holds one of its kind; only the header pointer moves to the
// new one.
void lay_table(Bytes &image, const Variant &v, const Database &db, int table, Stored &pool)
{
	std::vector<const Bytes *> texts;
	switch (table) {
	case vocabulary_table:
		put_word(image, header::vocabulary, unchecked(v, image.size()));
		// Five bytes a word; nothing is added here to mark the end of the vocabulary.
		for (const Word &w : db.vocabulary) {
			for (char c : padded(w.text))
				image.push_back(static_cast<std::uint8_t>(c) ^ 255);
			image.push_back(w.number);
		}
		break;
	case message_table:
		for (const Bytes &t : db.messages)
			texts.push_back(&t);
		lay_texts(image, v, header::message_texts, texts, pool);
		break;
	case location_text_table:
		for (const Location &l : db.locations)
			texts.push_back(&l.description);
		lay_texts(image, v, header::location_texts, texts, pool);
		break;
	case object_text_table:
		for (const Object &o : db.objects)
			texts.push_back(&o.description);
		lay_texts(image, v, header::object_texts, texts, pool);
		break;
	case system_table:
		for (const Bytes &t : db.system_messages)
			texts.push_back(&t);
		lay_texts(image, v, header::system_texts, texts, pool);
		break;
	case movement_table:
		lay_movement(image, v, db.locations);
		break;
	case object_start_table:
		// One byte an object, with no pointers or end mark; the object count in the header gives
		// the length.
		put_word(image, header::object_starts, unchecked(v, image.size()));
		for (const Object &o : db.objects)
			image.push_back(o.start);
		break;
	case action_table:
		lay_entries(image, v, header::action_table, db.actions, pool);
		break;
	case status_table:
		lay_entries(image, v, header::status_table, db.statuses, pool);
		break;
	}
}

// The most bytes an image can have: with data_address 0x8000 that is 0x8000, the last byte
// standing at 0xffff.
std::size_t address_limit(const Variant &v)
{
	return std::size_t{0x10000} - v.data_address;
}

bool fits(const Bytes &image, const Variant &v)
{
	return image.size() <= address_limit(v);
}

// Compares just the part of each item that the table stores, in order, so a changed exit leaves
// the location texts equal.
bool same_table(const Database &a, const Database &b, int table)
{
	switch (table) {
	case vocabulary_table:
		return same_items(a.vocabulary, b.vocabulary, same_word);
	case message_table:
		return a.messages == b.messages;
	case location_text_table:
		return same_items(a.locations, b.locations,
		                  [](const Location &x, const Location &y) { return x.description == y.description; });
	case object_text_table:
		return same_items(a.objects, b.objects,
		                  [](const Object &x, const Object &y) { return x.description == y.description; });
	case system_table:
		return a.system_messages == b.system_messages;
	case movement_table:
		return same_items(a.locations, b.locations, [](const Location &x, const Location &y) {
			return same_items(x.exits, y.exits, same_exit);
		});
	case object_start_table:
		return same_items(a.objects, b.objects,
		                  [](const Object &x, const Object &y) { return x.start == y.start; });
	case action_table:
		return same_items(a.actions, b.actions, same_entry);
	case status_table:
		return same_items(a.statuses, b.statuses, same_entry);
	}
	return false;
}

Bytes lay_out(const Database &db, const Variant &v)
{
	Bytes image(header::size, 0);
	put_settings(image, db);
	Stored pool;
	look_for(pool, db);
	// One pool serves all tables, so a text can reuse bytes stored by an earlier table.
	for (int t = 0; t < table_count; t++)
		lay_table(image, v, db, t, pool);
	if (!fits(image, v))
		throw std::length_error("image too large for 16-bit game addresses");
	return image;
}

// The 27 signature bytes must end within the first header_at bytes, as the index is not checked.
Bytes edt_file(const Bytes &image, const Variant &v)
{
	Bytes file(v.header_at, 0);
	for (std::size_t k = 0; k < security.size(); k++)
		file[v.signature_at + k] = static_cast<std::uint8_t>(security[k]) ^ 255;
	return file + image;
}

void write_file(const std::string &path, const Bytes &bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	// A failed open or write leaves the stream failed, so this one test covers them and the flush.
	// The file's former content may be gone by then.
	if (!out.flush())
		throw std::runtime_error("cannot write " + path);
}

}
