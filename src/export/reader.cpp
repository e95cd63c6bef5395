// The views read the tables by the listing's rules, through the shared
// decoding steps, but a fault is handed back instead of ending the run.
#include "reader.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "../listing/decode.h"

offset_t fault_at;
std::vector<fault_record> faults;
bool quiet_faults;

void note_fault(const char *table)
{
	faults.push_back({table, fault_at});
	if (!quiet_faults)
		std::fprintf(stderr, "Out-of-range pointer offset in %s at image offset %" PRId64 "\n", table, fault_at);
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

bool fetch_byte(offset_t pos, int &value)
{
	if (pos < 0 || pos >= buffer_size) {
		fault_at = pos;
		return false;
	}
	value = buffer[pos];
	return true;
}

bool fetch_word(offset_t pos, int &value)
{
	if (pos < 0 || pos >= buffer_size - 1) {
		fault_at = pos;
		return false;
	}
	int first = buffer[pos], second = buffer[pos + 1];
	value = bit_order == 0 ? first | second << 8 : first << 8 | second;
	return true;
}

bool fetch_vocabulary(std::vector<word_item> &words)
{
	int address;
	if (!fetch_word(hdr_vocabulary, address))
		return false;
	for (offset_t e = address - offset_data;; e += 5) {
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

// Sixteen image bytes as one value of the compiler's vector extension,
// on which the operators work byte by byte: the scans of long texts pass
// over sixteen bytes at a time while none needs a closer look.
typedef std::uint8_t sixteen_bytes __attribute__((vector_size(16)));

static sixteen_bytes sixteen_at(offset_t p)
{
	sixteen_bytes v;
	std::memcpy(&v, buffer + p, 16);
	return v;
}

// Whether some lane of a comparison holds true.
template <class Lanes>
static bool any(Lanes lanes)
{
	static_assert(sizeof lanes == 16);
	std::uint64_t halves[2];
	std::memcpy(halves, &lanes, 16);
	return (halves[0] | halves[1]) != 0;
}

// Where the text from p stops: its end mark, a stored 0, or the image's end.
static offset_t text_stop(offset_t p)
{
	const offset_t size = buffer_size;
	for (; p + 16 <= size; p += 16) {
		sixteen_bytes s = sixteen_at(p);
		if (any((s == 0) | ((s & 127) == 127)))
			break;
	}
	while (p < size && !ends_table(buffer[p]) && text_char(buffer[p]) != 0)
		p++;
	return p;
}

// The first lane of a comparison that holds true; 16 if none.
template <class Lanes>
static int first_lane(Lanes lanes)
{
	static_assert(sizeof lanes == 16);
	std::uint64_t halves[2];
	std::memcpy(halves, &lanes, 16);
	if (halves[0] != 0)
		return __builtin_ctzll(halves[0]) / 8;
	return halves[1] != 0 ? 8 + __builtin_ctzll(halves[1]) / 8 : 16;
}

// Where, from k on, the first of the n characters from p stands whose
// inverse video is as asked; n if none.
static std::int64_t next_shown(offset_t p, std::int64_t k, std::int64_t n, bool inverse)
{
	for (; k + 16 <= n; k += 16) {
		sixteen_bytes s = sixteen_at(p + k);
		int lane = inverse ? first_lane(s < 128) : first_lane(s >= 128);
		if (lane < 16)
			return k + lane;
	}
	while (k < n && is_inverse(buffer[p + k]) != inverse)
		k++;
	return k;
}

// The inverse stretches of the n characters from p, each whole: from an
// inverse character to the next normal one.
static void inverse_stretches(offset_t p, std::int64_t n, text_item &t)
{
	for (std::int64_t k = next_shown(p, 0, n, true); k < n; k = next_shown(p, k, n, true)) {
		std::int64_t end = next_shown(p, k, n, false);
		t.inverse.push_back({k, end});
		k = end;
	}
}

// The characters are decoded a run at a time up to where the text stops;
// a text that runs off the image keeps what was read before the fault.
bool fetch_text(int pointer_pos, int i, text_item &t)
{
	int table, address;
	if (!fetch_word(pointer_pos, table) || !fetch_word(table - offset_data + 2 * offset_t{i}, address))
		return false;
	t.text.clear();
	t.inverse.clear();
	offset_t from = address - offset_data;
	if (from < 0 || from >= buffer_size) {
		fault_at = from;
		return false;
	}
	offset_t stop = text_stop(from);
	std::int64_t n = stop - from;
	t.text.resize(static_cast<std::size_t>(n));
	// Local pointers: the text's characters could alias the image's.
	const std::uint8_t *in = buffer + from;
	char *out = t.text.data();
	for (std::int64_t k = 0; k < n; k++)
		out[k] = static_cast<char>(text_char(in[k]));
	inverse_stretches(from, n, t);
	if (stop == buffer_size) {
		fault_at = stop;
		return false;
	}
	int s = buffer[stop];
	t.end = ends_table(s) ? text_end::zero : is_inverse(s) ? text_end::inverse_mark : text_end::mark;
	return true;
}

bool fetch_movement_start(offset_t &r)
{
	int table, first;
	if (!fetch_word(hdr_movement, table) || !fetch_word(table - offset_data, first))
		return false;
	r = first - offset_data;
	return true;
}

bool fetch_exits(offset_t &r, std::vector<exit_item> &exits)
{
	exits.clear();
	for (offset_t p = r;; p += 2) {
		exit_item x;
		if (!fetch_byte(p, x.word))
			return false;
		if (x.word == list_end) {
			r = p + 1;
			return true;
		}
		if (!fetch_byte(p + 1, x.to))
			return false;
		exits.push_back(x);
	}
}

bool fetch_object_start(int j, offset_t table, int &start)
{
	return fetch_byte(table + j, start);
}

// A list of codes at a game address, each with the parameters its row
// gives; a code that names no row has none. Moves address past the end mark.
static bool fetch_tokens(offset_t &address, int base, std::vector<token_item> &list)
{
	list.clear();
	for (;;) {
		token_item t{};
		if (!fetch_byte(address - offset_data, t.code))
			return false;
		address++;
		if (t.code == list_end)
			return true;
		t.row = token_row(t.code, base);
		int parameters = t.row != nullptr ? t.row->parameters : 0;
		for (int p = 0; p < parameters; p++, address++)
			if (!fetch_byte(address - offset_data, t.parameters[p]))
				return false;
		list.push_back(t);
	}
}

bool fetch_entry(offset_t e, entry_item &entry, bool &done)
{
	int conditions;
	done = false;
	if (!fetch_byte(e, entry.verb))
		return false;
	if (entry.verb == 0) {
		done = true;
		return true;
	}
	if (!fetch_byte(e + 1, entry.noun) || !fetch_word(e + 2, conditions))
		return false;
	if (conditions == entry.lists)
		return true;
	offset_t address = conditions;
	bool whole = fetch_tokens(address, condition_base, entry.conditions) &&
	             fetch_tokens(address, action_base, entry.actions);
	entry.lists = whole ? conditions : -1;
	return whole;
}
