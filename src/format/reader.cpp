// The views read the tables by the listing's rules, through the shared
// decoding steps, but a fault is handed back instead of ending the run.
#include "reader.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "../image/image.h"
#include "../writer/message.h"
#include "../writer/output.h"
#include "decode.h"

namespace {

// The image being read: the loaded one, or another that a caller selects.
thread_local const image_bytes *other;

const std::uint8_t *image_start()
{
	return other != nullptr ? other->bytes : buffer;
}

offset_t image_size()
{
	return other != nullptr ? other->size : buffer_size;
}

}

offset_t image_address()
{
	return other != nullptr ? other->address : offset_data;
}

const image_bytes *select_image(const image_bytes *image)
{
	const image_bytes *before = other;
	other = image;
	return before;
}

void note_fault(fault_log &log, const char *table, int item, offset_t at)
{
	log.records.push_back({table, at, item});
	if (!log.quiet)
		warn("Out-of-range pointer offset in " + std::string(table) + " at image offset " + std::to_string(at));
}

void append_utf8(std::string &out, int byte)
{
	if (byte < 128) {
		out.push_back(static_cast<char>(byte));
		return;
	}
	out.push_back(static_cast<char>(0xc0 | byte >> 6));
	out.push_back(static_cast<char>(0x80 | (byte & 0x3f)));
}

namespace {

// Both return false, with fault_at set, for a read outside the image.
bool fetch_byte(offset_t pos, int &value)
{
	if (pos < 0 || pos >= image_size()) {
		fault_at = pos;
		return false;
	}
	value = image_start()[pos];
	return true;
}

bool fetch_word(offset_t pos, int &value)
{
	if (pos < 0 || pos >= image_size() - 1) {
		fault_at = pos;
		return false;
	}
	const std::uint8_t *bytes = image_start();
	int first = bytes[pos], second = bytes[pos + 1];
	value = bit_order == 0 ? first | second << 8 : first << 8 | second;
	return true;
}

}

bool fetch_table_at(table_id t, offset_t &at)
{
	int address;
	if (!fetch_word(tables[t].address_pos, address))
		return false;
	at = address - image_address();
	return true;
}

bool fetch_count(table_id t, int &count)
{
	return fetch_byte(tables[t].count_pos, count);
}

bool fetch_portable(int &count)
{
	return fetch_byte(tables[table_portable].address_pos, count);
}

bool fetch_vocabulary(std::vector<word_item> &words)
{
	int address;
	if (!fetch_word(hdr_vocabulary, address))
		return false;
	for (offset_t e = address - image_address();; e += 5) {
		word_item w;
		for (int k = 0; k < 4; k++) {
			int s;
			if (!fetch_byte(e + k, s))
				return false;
			w.text[k] = static_cast<std::uint8_t>(word_char(s));
		}
		if (!fetch_byte(e + 4, w.number))
			return false;
		words.push_back(w);
		if (w.number == list_end)
			return true;
	}
}

namespace {

// The characters at position at on, and whether each is inverse, as
// ranges from at.
inline void add_inverse(std::vector<std::pair<std::int64_t, std::int64_t>> &runs, std::int64_t at,
                        std::uint32_t inverse)
{
	while (inverse != 0) {
		int first = std::countr_zero(inverse);
		int end = first + std::countr_zero(~(inverse >> first));
		if (!runs.empty() && runs.back().second == at + first)
			runs.back().second = at + end;
		else
			runs.push_back({at + first, at + end});
		inverse &= ~std::uint32_t{0} << end;
	}
}

}

// The stored bytes are tested sixteen at a time for the byte that ends
// the text (a stored 0 or an end mark) and for inverse characters, then
// one at a time near the image's end. A text that runs to the image's end
// keeps every byte up to it, so that a view can still show what there is.
namespace {

bool fetch_text_start(int pointer_pos, int i, offset_t &start)
{
	int table, address;
	if (!fetch_word(pointer_pos, table) || !fetch_word(table - image_address() + 2 * offset_t{i}, address))
		return false;
	start = address - image_address();
	return true;
}

bool fetch_text_at(offset_t start, text_span &t)
{
	t.length = 0;
	t.inverse.clear();
	if (start < 0 || start >= image_size()) {
		fault_at = start;
		return false;
	}
	const std::uint8_t *bytes = image_start() + start;
	offset_t count = image_size() - start, k = 0;
	bool ended = false;
	if constexpr (std::endian::native == std::endian::little) {
		for (sixteen_bytes s; k + 16 <= count; k += 16) {
			std::memcpy(&s, bytes + k, 16);
			std::uint32_t before_end = 0xffff;
			if (sixteen_bytes ends = sixteen_ends(s); any_lane(ends)) {
				before_end = (std::uint32_t{1} << std::countr_zero(lane_bits(ends))) - 1;
				ended = true;
			}
			if (sixteen_bytes inverse = sixteen_inverse(s); any_lane(inverse))
				add_inverse(t.inverse, k, lane_bits(inverse) & before_end);
			if (ended) {
				k += std::countr_zero(~before_end);
				break;
			}
		}
	}
	for (; !ended && k < count; k++) {
		if (ends_table(bytes[k]) || text_char(bytes[k]) == 0) {
			ended = true;
			break;
		}
		add_inverse(t.inverse, k, is_inverse(bytes[k]) ? 1 : 0);
	}
	t.stored = bytes;
	t.length = static_cast<std::size_t>(k);
	if (!ended) {
		fault_at = image_size();
		return false;
	}
	int s = bytes[k];
	t.end = ends_table(s) ? text_end::zero : is_inverse(s) ? text_end::inverse_mark : text_end::mark;
	return true;
}

}

// The span decoded, sixteen characters at a time. The inverse runs move
// between the two, so that their room is kept from call to call.
void decode_text(text_span &span, bool whole, text_item &t)
{
	t.inverse.swap(span.inverse);
	t.text.resize(span.length);
	char *chars = t.text.data();
	std::size_t k = 0;
	for (sixteen_bytes s; k + 16 <= span.length; k += 16) {
		std::memcpy(&s, span.stored + k, 16);
		sixteen_bytes c = sixteen_chars(s);
		std::memcpy(chars + k, &c, 16);
	}
	for (; k < span.length; k++)
		chars[k] = static_cast<char>(text_char(span.stored[k]));
	if (whole)
		t.end = span.end;
}

void read_exits(const exit_span &list, std::vector<exit_item> &exits)
{
	exits.resize(list.count);
	for (std::size_t k = 0; k < list.count; k++)
		exits[k] = {list.pairs[2 * k], list.pairs[2 * k + 1]};
}

namespace {

bool fetch_exits_start(int j, offset_t &r)
{
	int table, first;
	if (!fetch_word(hdr_movement, table) || !fetch_word(table - image_address() + 2 * offset_t{j}, first))
		return false;
	r = first - image_address();
	return true;
}

bool fetch_movement_start(offset_t &r)
{
	return fetch_exits_start(0, r);
}

// The end mark is looked for sixteen bytes (eight exits) at a time, in
// the lanes that hold words, then a pair at a time near the image's end.
// A list that leaves the image keeps the pairs that lie inside it.
bool fetch_exit_span(offset_t &r, exit_span &list)
{
	offset_t p = r, size = image_size();
	const std::uint8_t *bytes = image_start();
	if constexpr (std::endian::native == std::endian::little) {
		for (sixteen_bytes s; p >= 0 && p + 16 <= size; p += 16) {
			std::memcpy(&s, bytes + p, 16);
			if (std::uint32_t ends = lane_bits(s == list_end) & 0x5555; ends != 0) {
				p += std::countr_zero(ends);
				break;
			}
		}
	}
	int word = 0, to;
	bool whole;
	while ((whole = fetch_byte(p, word) && (word == list_end || fetch_byte(p + 1, to))) && word != list_end)
		p += 2;
	list.pairs = p > r ? bytes + r : bytes;
	list.count = static_cast<std::size_t>((p - r) / 2);
	if (whole)
		r = p + 1;
	return whole;
}

// The codes a failed read of a list from start got through, each place
// now known to lead to the fault.
void note_lost(std::unordered_map<offset_t, offset_t> &lost, offset_t start, const std::vector<token_item> &list)
{
	offset_t place = start;
	for (const token_item &t : list) {
		lost.emplace(place, fault_at);
		place += 1 + (t.row != nullptr ? t.row->parameters : 0);
	}
	lost.emplace(place, fault_at);
}

// A list of codes at a game address, each with the parameters its row
// gives; a code that names no row has none. Moves address past the end
// mark. A place in lost ends the read at once, with its fault.
bool fetch_tokens(offset_t &address, int base, std::vector<token_item> &list,
                  std::unordered_map<offset_t, offset_t> &lost)
{
	const offset_t start = address;
	list.clear();
	for (;;) {
		token_item t{};
		if (!lost.empty()) {
			if (auto known = lost.find(address); known != lost.end()) {
				fault_at = known->second;
				note_lost(lost, start, list);
				return false;
			}
		}
		if (!fetch_byte(address - image_address(), t.code))
			break;
		address++;
		if (t.code == list_end)
			return true;
		t.row = token_row(t.code, base);
		int parameters = t.row != nullptr ? t.row->parameters : 0;
		bool whole = true;
		for (int p = 0; whole && p < parameters; p++, address++)
			whole = fetch_byte(address - image_address(), t.parameters[p]);
		if (!whole)
			break;
		list.push_back(t);
	}
	note_lost(lost, start, list);
	return false;
}

// The entry at image offset e; done is set at the verb 0 that ends the
// table. A fault in the entry itself leaves lists_read at -1.
bool fetch_entry(offset_t e, entry_item &entry, bool &done, lost_places &lost)
{
	int conditions;
	done = false;
	entry.lists_read = -1;
	if (!fetch_byte(e, entry.verb))
		return false;
	if (entry.verb == 0) {
		done = true;
		return true;
	}
	if (!fetch_byte(e + 1, entry.noun) || !fetch_word(e + 2, conditions))
		return false;
	if (conditions != entry.lists) {
		offset_t address = conditions;
		entry.lists = conditions;
		entry.actions.clear();
		entry.lists_whole = !fetch_tokens(address, condition_base, entry.conditions, lost.at[0]) ? 0
		                    : !fetch_tokens(address, action_base, entry.actions, lost.at[1])     ? 1
		                                                                                         : 2;
		entry.lists_fault = fault_at;
	}
	entry.lists_read = entry.lists_whole;
	if (entry.lists_read < 2)
		fault_at = entry.lists_fault;
	return entry.lists_read == 2;
}

}

bool fetch_colors(int &text, int &screen, int &border)
{
	return fetch_byte(hdr_text_color, text) && fetch_byte(hdr_screen_color, screen) &&
	       fetch_byte(hdr_border_color, border);
}

bool fetch_color_values(int (&values)[3], int &k)
{
	for (k = 0; k < 3; k++)
		if (!fetch_byte(color_fields[k].position, values[k]))
			return false;
	return true;
}

bool open(text_cursor &c)
{
	c.opened = true;
	if (c.count < 0 && !fetch_byte(c.table.count_pos, c.count)) {
		c.n = 0;
		c.stop = step::fault;
	}
	return c.stop == step::item;
}

namespace {

// What a cursor over a counted table does before reading its next item:
// opens the table at the first, stays where it stopped, and ends at the
// count. False with s what it met instead; else index is the next item.
template <class Cursor>
bool counted_next(Cursor &c, int &index, step &s)
{
	if (!c.opened)
		open(c);
	if (c.stop != step::item) {
		s = c.stop;
		return false;
	}
	if (index + 1 >= c.count) {
		index = std::max(c.count, 0);
		s = c.stop = step::end;
		return false;
	}
	index++;
	return true;
}

}

// The table ends at its count, or after a text ended by a stored 0 with
// n left at that text.
step next_start(text_cursor &c)
{
	step s;
	if (!counted_next(c, c.n, s))
		return s;
	if (!fetch_text_start(c.table.pointer_pos, c.n, c.start))
		return c.stop = step::fault;
	return step::item;
}

step read_text(text_cursor &c, text_span &t)
{
	if (!fetch_text_at(c.start, t))
		return step::lost;
	if (t.end == text_end::zero)
		c.stop = step::end;
	return step::item;
}

step next(text_cursor &c, text_span &t)
{
	step s = next_start(c);
	return s == step::item ? read_text(c, t) : s;
}

bool open(exit_cursor &c)
{
	c.opened = true;
	if (!fetch_movement_start(c.r) || (c.count < 0 && !fetch_byte(hdr_locations, c.count))) {
		c.j = 0;
		c.stop = step::fault;
	}
	return c.stop == step::item;
}

step next(exit_cursor &c, exit_span &list)
{
	step s;
	if (!counted_next(c, c.j, s))
		return s;
	if (!c.in_step && !fetch_exits_start(c.j, c.r))
		return c.stop = step::fault;
	if (!fetch_exit_span(c.r, list)) {
		c.in_step = false;
		return step::lost;
	}
	return step::item;
}

bool open(start_cursor &c)
{
	int address = 0;
	c.opened = true;
	if (!fetch_word(hdr_object_starts, address) || (c.count < 0 && !fetch_byte(hdr_objects, c.count))) {
		c.j = 0;
		c.stop = step::fault;
	}
	c.table = address - image_address();
	return c.stop == step::item;
}

step next(start_cursor &c, int &start)
{
	step s;
	if (!counted_next(c, c.j, s))
		return s;
	if (!fetch_byte(c.table + c.j, start))
		return c.stop = step::fault;
	return step::item;
}

bool open(entry_cursor &c)
{
	int address = 0;
	c.opened = true;
	if (!fetch_word(c.table.pointer_pos, address)) {
		c.n = 0;
		c.stop = step::fault;
	}
	c.e = address - image_address() - 4;
	return c.stop == step::item;
}

// n is left at the entry of verb 0 that ends the table.
step next(entry_cursor &c)
{
	if (!c.opened)
		open(c);
	if (c.stop != step::item)
		return c.stop;
	c.n++;
	c.e += 4;
	entry_item &x = c.entry;
	if (!c.lists) {
		if (!fetch_byte(c.e, x.verb))
			return c.stop = step::fault;
		if (x.verb == 0)
			return c.stop = step::end;
		if (!fetch_byte(c.e + 1, x.noun) || !fetch_word(c.e + 2, x.lists))
			return c.stop = step::fault;
		return step::item;
	}
	bool done;
	if (!fetch_entry(c.e, x, done, c.lost))
		return x.lists_read < 0 ? c.stop = step::fault : step::lost;
	if (done)
		return c.stop = step::end;
	return step::item;
}

step next(list_cursor &c, token_item &t)
{
	t = {};
	if (c.list > 1)
		return step::end;
	if (!fetch_byte(c.address - image_address(), t.code))
		return step::fault;
	if (t.code == list_end) {
		c.address++;
		c.list++;
		return step::end;
	}
	t.row = token_row(t.code, list_bases[c.list]);
	int count = t.row != nullptr ? t.row->parameters : 0;
	for (int p = 0; p < count; p++)
		if (!fetch_byte(c.address + 1 + p - image_address(), t.parameters[p]))
			return step::fault;
	c.address += 1 + count;
	return step::item;
}

int run_view(const char *path, const view_writer &write)
{
	open_database(path);
	return run_opened_view(path, write);
}

// The view names the input as the open did: the path, or ARCHIVE:MEMBER.
int run_opened_view(const char *, const view_writer &write)
{
	fault_log faults;
	write(input_name, faults);
	out_finish();
	return faults.records.empty() ? 0 : 1;
}
