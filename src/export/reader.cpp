// The views read the tables by the listing's rules, through the shared
// decoding steps, but a fault is handed back instead of ending the run.
#include "reader.h"

#include <cinttypes>
#include <cstdio>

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

bool fetch_text(int pointer_pos, int i, text_item &t)
{
	int table, address;
	if (!fetch_word(pointer_pos, table) || !fetch_word(table - offset_data + 2 * offset_t{i}, address))
		return false;
	t.text.clear();
	t.inverse.clear();
	for (offset_t p = address - offset_data;; p++) {
		int s;
		if (!fetch_byte(p, s))
			return false;
		if (ends_table(s)) {
			t.end = text_end::zero;
			return true;
		}
		int c = text_char(s);
		if (c == 0) {
			t.end = is_inverse(s) ? text_end::inverse_mark : text_end::mark;
			return true;
		}
		if (is_inverse(s)) {
			std::int64_t at = static_cast<std::int64_t>(t.text.size());
			if (!t.inverse.empty() && t.inverse.back().second == at)
				t.inverse.back().second = at + 1;
			else
				t.inverse.push_back({at, at + 1});
		}
		t.text.push_back(static_cast<char>(c));
	}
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
	offset_t address = conditions;
	return fetch_tokens(address, condition_base, entry.conditions) &&
	       fetch_tokens(address, action_base, entry.actions);
}
