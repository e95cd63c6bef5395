// A game as text: one item per line, a keyword and its fields; texts run
// to the end of their line and go on in "+" lines. A faulty line is
// reported and skipped with the lines that belong to it, so that one run
// names every problem of a source.
#include "game_source.h"
#include "../format/codes.h"
#include "../writer/message.h"
#include "grammar.h"
#include "names.h"
#include "source_chars.h"
#include "token_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace builder {

namespace {

// The four text tables, by the item kinds that hold their texts.
enum text_kind { message_texts, location_texts, object_texts, system_texts, text_kinds };

// Four characters to the first number given them, in open addressing:
// every exit and entry line looks its words up.
struct WordTable {
	std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(64); // key << 8 | number, and bit 40; 0 for none
	std::size_t used = 0;
};

constexpr std::uint64_t word_taken = std::uint64_t{1} << 40;

std::size_t word_slot(const WordTable &t, std::uint32_t key)
{
	std::size_t mask = t.slots.size() - 1;
	std::size_t k = static_cast<std::size_t>((key * std::uint64_t{0x9e3779b97f4a7c15}) >> 40) & mask;
	while (t.slots[k] != 0 && static_cast<std::uint32_t>(t.slots[k] >> 8) != key)
		k = (k + 1) & mask;
	return k;
}

// The number of a word, or -1 for a word never given one.
int find_word(const WordTable &t, std::uint32_t key)
{
	std::uint64_t slot = t.slots[word_slot(t, key)];
	return slot == 0 ? -1 : static_cast<int>(slot & 255);
}

// A word keeps the number it was first given.
void add_word(WordTable &t, std::uint32_t key, std::uint8_t number)
{
	if (2 * (t.used + 1) > t.slots.size()) {
		std::vector<std::uint64_t> old(2 * t.slots.size());
		old.swap(t.slots);
		for (std::uint64_t slot : old)
			if (slot != 0)
				t.slots[word_slot(t, static_cast<std::uint32_t>(slot >> 8))] = slot;
	}
	std::uint64_t &slot = t.slots[word_slot(t, key)];
	if (slot == 0) {
		slot = word_taken | std::uint64_t{key} << 8 | number;
		t.used++;
	}
}

// What the parse has built so far, and where its lines attach.
struct Source {
	int line = 0;
	std::string_view text_line; // the line being read, for columns
	// Whether it holds ASCII alone, so that a column is a byte: found when
	// a column is first asked for, as most lines place no field; -1 till then.
	mutable int ascii_line = -1;
	std::string_view keyword; // its first field
	// The kind of the latest line of a kind, tried first: lines of one
	// kind come in runs, exits and codes by the million.
	const line_kind *kind_above = nullptr;
	Database db;
	SourcePlaces places;
	std::vector<EntryPlace> *entry_places = nullptr; // beside table
	int *last_line = nullptr;                        // of the item that attached lines belong to
	WordTable words;
	std::vector<Entry> *table = nullptr;  // of the latest action or status line
	Bytes *text = nullptr;                // the text that a "+" line continues
	Bytes pending;                        // what it holds so far, until it is whole
	text_kind text_table = message_texts; // and the table it belongs to
	bool skipping = false;                // the item above failed: its lines go with it
	bool zero_ended[text_kinds] = {};     // a text of the table ended with \0
	int slip[text_kinds] = {};            // the latest wrong number less the one due
	std::vector<SourceError> errors;
	NameTable names;
};

// A problem of one line; the parse notes it and goes on with the next.
struct line_fault {
	int column;
	std::string message;
};

// The problems of a text's line, each character that a text cannot hold
// among them, in column order.
struct line_faults {
	std::vector<line_fault> all;
};

// A "+" line places no field: columns counted as characters serve its mistakes.
bool ascii(const Source &s)
{
	if (s.ascii_line < 0) {
		std::string_view line = s.text_line;
		std::size_t first = 0;
		while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
			first++;
		s.ascii_line = first < line.size() && line[first] != '+' && all_ascii(line);
	}
	return s.ascii_line == 1;
}

// The column of a field of the line being read; 1 for one that is not.
int column_of(const Source &s, std::string_view at)
{
	if (at.data() < s.text_line.data() || at.data() > s.text_line.data() + s.text_line.size())
		return 1;
	if (ascii(s))
		return static_cast<int>(at.data() - s.text_line.data()) + 1;
	return characters_in(s.text_line.substr(0, static_cast<std::size_t>(at.data() - s.text_line.data()))) + 1;
}

Field place(const Source &s, std::string_view at)
{
	return {s.line, column_of(s, at), ascii(s) ? static_cast<int>(at.size()) : characters_in(at)};
}

[[noreturn]] void fail(const Source &s, std::string_view at, const std::string &message)
{
	throw line_fault{column_of(s, at), message};
}

// A mistake that leaves the line to be read on.
void note(Source &s, std::string_view at, const std::string &message)
{
	s.errors.push_back({s.line, column_of(s, at), message});
}

// Makes a places vector as long as its items, for the items that only a
// faulty line counted.
template <typename T>
void pad(std::vector<T> &places, std::size_t items)
{
	if (places.size() < items)
		places.resize(items);
}

// What a text holds, said where it holds something else.
constexpr const char *text_holds = "a text holds characters 1 to 127, \\x01 to \\x7f; the top bit marks inverse video";

// A character outside printable ASCII at at[0], where a line does not
// take it as it stands: in a text, or in a word (whose bytes may be any,
// written as escapes). length is the bytes it takes.
std::string unprintable(std::string_view at, bool in_text, std::size_t &length)
{
	unsigned c = static_cast<unsigned char>(at[0]);
	char32_t code_point = 0;
	length = c >= 0x80 ? utf8_sequence(at, code_point) : 0;
	if (length == 0)
		length = 1;
	if (c == 0 && in_text)
		return "a NUL is no character of a text: " + std::string(text_holds);
	if (c < 0x80 || (code_point == 0 && !in_text))
		return "character " + std::to_string(c) + " is not printable ASCII: write it " + hex_byte(c);
	if (code_point == 0)
		return "byte " + hex_byte(c) + " is neither ASCII nor part of a UTF-8 character: " + text_holds;
	std::string name = code_point_name(code_point, at.substr(0, length));
	if (in_text)
		return name + " is not ASCII: " + text_holds;
	return name + " is not ASCII: a word's characters are bytes, those outside printable ASCII written \\xHH";
}

[[noreturn]] void not_printable(const Source &s, std::string_view at)
{
	std::size_t length;
	fail(s, at, unprintable(at, false, length));
}

bool blank(char c)
{
	return c == ' ' || c == '\t';
}

// Takes the next blank-separated field off the line; an empty field at
// the line's end.
[[gnu::always_inline]] inline std::string_view field(std::string_view &rest)
{
	return next_field(rest);
}

std::string_view trimmed(std::string_view s)
{
	std::size_t start = 0, end = s.size();
	while (start < end && blank(s[start]))
		start++;
	while (end > start && blank(s[end - 1]))
		end--;
	return s.substr(start, end - start);
}

bool all_digits(std::string_view f)
{
	for (char c : f)
		if (c < '0' || c > '9')
			return false;
	return !f.empty();
}

// A field that is no number of one to three digits, or one past 255.
std::uint8_t long_number(const Source &s, std::string_view f, std::string_view what)
{
	if (f.empty())
		fail(s, f, "missing " + std::string(what));
	unsigned value = 256;
	auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), value);
	if (error != std::errc() || end != f.data() + f.size() || value > 255)
		fail(s, f, std::string(what) + " '" + shown(f) + "' is not a number from 0 to 255");
	return static_cast<std::uint8_t>(value);
}

// Most numbers are one to three digits, read inline.
inline std::uint8_t number(const Source &s, std::string_view f, std::string_view what)
{
	unsigned value = 0;
	std::size_t k = 0;
	for (; k < f.size() && k < 3 && f[k] >= '0' && f[k] <= '9'; k++)
		value = value * 10 + static_cast<unsigned>(f[k] - '0');
	if (k == 0 || k != f.size() || value > 255)
		return long_number(s, f, what);
	return static_cast<std::uint8_t>(value);
}

// Lines without a text may end with a comment.
void no_more(const Source &s, std::string_view rest)
{
	std::string_view f = field(rest);
	if (!f.empty() && f[0] != '#')
		fail(s, f, "unexpected '" + shown(f) + "'");
}

int hex_digit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// The byte of an escape "\xHH" that starts at in[k]; k moves to its last
// character.
std::uint8_t hex_escape(const Source &s, std::string_view in, std::size_t &k)
{
	int high = k + 2 < in.size() ? hex_digit(in[k + 2]) : -1;
	int low = k + 3 < in.size() ? hex_digit(in[k + 3]) : -1;
	if (high < 0 || low < 0)
		fail(s, in.substr(k), "'\\x' takes two hexadecimal digits");
	k += 3;
	return static_cast<std::uint8_t>(high * 16 + low);
}

// A word's characters as written: printable ASCII, "\\" and "\xHH".
std::string word_text(const Source &s, std::string_view f)
{
	std::string out;
	for (std::size_t k = 0; k < f.size(); k++) {
		char c = f[k];
		if (c == '\\') {
			if (k + 1 < f.size() && f[k + 1] == '\\')
				out.push_back(f[++k]);
			else if (k + 1 < f.size() && f[k + 1] == 'x')
				out.push_back(static_cast<char>(hex_escape(s, f, k)));
			else
				fail(s, f.substr(k), "a word knows only the escapes '\\\\' and '\\xHH'");
		} else if (c <= ' ' || c > '~') {
			not_printable(s, f.substr(k));
		} else {
			out.push_back(c);
		}
	}
	if (out.size() > 4)
		fail(s, f, "word '" + shown(f) + "' is longer than four characters");
	out.resize(4, ' ');
	return out;
}

// A word's four characters as one number, the key of the table of words.
std::uint32_t word_key(const std::string &text)
{
	std::uint32_t key;
	std::memcpy(&key, text.data(), sizeof key);
	return key;
}

// The usual word, written as it stands: no escape, nothing to report.
bool plain_word(std::string_view f)
{
	if (f.size() > 4)
		return false;
	for (char c : f)
		if (c <= ' ' || c > '~' || c == '\\')
			return false;
	return true;
}

// A word by its text, the first word of that text deciding, or by its
// number as "=N".
std::uint8_t word(const Source &s, std::string_view &rest, std::string_view &f)
{
	f = field(rest);
	if (f.empty())
		fail(s, f, "missing word");
	if (f.size() > 1 && f[0] == '=' && all_digits(f.substr(1)))
		return number(s, f.substr(1), "word number");
	std::uint32_t key = 0;
	bool written = true;
	if (f.size() == 4 && plain_word(f)) {
		std::memcpy(&key, f.data(), sizeof key);
	} else if (plain_word(f)) {
		char four[4] = {' ', ' ', ' ', ' '};
		for (std::size_t k = 0; k < f.size(); k++)
			four[k] = f[k];
		std::memcpy(&key, four, sizeof key);
	} else {
		try {
			key = word_key(word_text(s, f));
		} catch (const line_fault &) {
			written = false; // no word has a text that cannot be written
		}
	}
	int found = written ? find_word(s.words, key) : -1;
	if (found < 0)
		fail(s, f, "unknown word '" + shown(f) + "'");
	return static_cast<std::uint8_t>(found);
}

// The stored form of one character.
std::uint8_t stored(std::uint8_t c, bool inverse)
{
	return static_cast<std::uint8_t>((inverse ? c | 128 : c) ^ 255);
}

// Characters that stand for themselves in a text.
constexpr auto plain_chars = [] {
	std::array<bool, 256> plain{};
	for (int c = ' '; c <= '~'; c++)
		plain[static_cast<std::size_t>(c)] = c != '\\' && c != '{' && c != '}';
	return plain;
}();

// A run of plain characters from k stored with flip at the end of out,
// sixteen at a time, the first that ends it found among them at once: a
// text can be most of a long source. Returns where the run ends.
typedef std::uint8_t sixteen_chars __attribute__((vector_size(16)));

std::size_t put_plain(std::string_view in, std::size_t k, std::uint8_t flip, Bytes &out)
{
	std::size_t at = out.size(), n = 0, most = in.size() - k;
	out.resize(at + most);
	const char *from = in.data() + k;
	std::uint8_t *to = out.data() + at;
	for (; n + 16 <= most; n += 16) {
		sixteen_chars v;
		std::memcpy(&v, from + n, 16);
		auto odd = (v < ' ') | (v > '~') | (v == '\\') | (v == '{') | (v == '}');
		v ^= flip;
		std::memcpy(to + n, &v, 16); // the bytes from the first odd one on are cut off below
		std::uint64_t halves[2];
		std::memcpy(halves, &odd, 16);
		if ((halves[0] | halves[1]) != 0) {
			n += halves[0] != 0 ? first_set_byte(halves[0]) : 8 + first_set_byte(halves[1]);
			out.resize(at + n);
			return k + n;
		}
	}
	for (; n < most && plain_chars[static_cast<unsigned char>(from[n])]; n++)
		to[n] = static_cast<std::uint8_t>(static_cast<unsigned char>(from[n]) ^ flip);
	out.resize(at + n);
	return k + n;
}

// Characters that a text cannot hold are told each at its column, up to
// this many on a line, then how many more there are.
constexpr std::size_t told_per_line = 10;

constexpr const char *inverse_del = "character 127 cannot stand in an inverse stretch: stored inverse it is a 0, "
				    "which ends the texts of its table";

struct refusals {
	std::vector<line_fault> told;
	std::size_t more = 0;
	int more_column = 0; // of the first one not told
};

// A column costs a walk of the line: only those told are found.
template <typename Message>
void refuse_character(refusals &r, const Source &s, std::string_view at, Message message)
{
	if (r.told.size() < told_per_line)
		r.told.push_back({column_of(s, at), message()});
	else if (r.more++ == 0)
		r.more_column = column_of(s, at);
}

std::uint8_t characters_of(const Source &s, std::string_view in, Bytes &out, refusals &refused);

// The rest of a line as stored characters. A text's end may be written
// last: "\0" for a stored 0, "\i" for the inverse end mark; without one
// the text ends with the normal end mark. Returns that end byte.
std::uint8_t characters(const Source &s, std::string_view rest, Bytes &out)
{
	refusals refused;
	std::uint8_t end = end_mark;
	line_fault stopped{0, {}}; // what ended the reading early, if anything
	try {
		end = characters_of(s, trimmed(rest), out, refused);
	} catch (line_fault &f) {
		stopped = std::move(f);
	}
	line_faults all{std::move(refused.told)};
	if (refused.more > 0)
		all.all.push_back({refused.more_column, "and " + std::to_string(refused.more) + " more character" +
		                                                (refused.more == 1 ? "" : "s") +
		                                                " on the line that a text cannot hold"});
	if (!stopped.message.empty())
		all.all.insert(std::upper_bound(all.all.begin(), all.all.end(), stopped.column,
		                                [](int column, const line_fault &f) { return column < f.column; }),
		               std::move(stopped));
	if (!all.all.empty())
		throw all;
	return end;
}

std::uint8_t characters_of(const Source &s, std::string_view in, Bytes &out, refusals &refused)
{
	bool marked = false;
	std::size_t opened = 0; // where the open stretch's brace stands
	for (std::size_t k = 0; k < in.size(); k++) {
		char c = in[k];
		if (plain_chars[static_cast<unsigned char>(c)]) {
			k = put_plain(in, k, marked ? 127 : 255, out) - 1;
		} else if (c == '{' || c == '}') {
			if (marked == (c == '{'))
				fail(s, in.substr(k),
				     std::string(c == '{' ? "'{' inside" : "'}' outside") + " an inverse stretch");
			marked = c == '{';
			opened = k;
		} else if (c == '\\') {
			char e = k + 1 < in.size() ? in[k + 1] : '\0';
			if (e == '\\' || e == '{' || e == '}') {
				out.push_back(stored(static_cast<std::uint8_t>(e), marked));
				k++;
			} else if (e == 'x') {
				std::string_view at = in.substr(k);
				std::uint8_t b = hex_escape(s, in, k);
				if (b == 0 || b > 127)
					refuse_character(refused, s, at, [at] {
						return shown(at.substr(0, 4)) +
						       " is no character of a text: " + text_holds;
					});
				else if (b == 127 && marked)
					refuse_character(refused, s, at, [] { return std::string(inverse_del); });
				out.push_back(stored(b, marked));
			} else if (e == '0' || e == 'i') {
				if (k + 2 != in.size() || marked)
					fail(s, in.substr(k),
					     std::string("'\\") + e + "' ends a text: it stands last, outside braces");
				return e == '0' ? 0 : inverse_end_mark;
			} else {
				fail(s, in.substr(k),
				     "unknown escape in a text: write \\\\, \\{, \\}, \\xHH, \\0 or \\i");
			}
		} else if (c == 127 && marked) {
			refuse_character(refused, s, in.substr(k), [] { return std::string(inverse_del); });
		} else if (c < ' ' || c > '~') {
			std::string_view at = in.substr(k);
			std::size_t length;
			std::string message = unprintable(at, true, length);
			refuse_character(refused, s, at, [&message] { return std::move(message); });
			k += length - 1;
		} else {
			out.push_back(stored(static_cast<std::uint8_t>(c), marked));
		}
	}
	if (marked)
		fail(s, in.substr(opened), "'{' is not closed on its line");
	return end_mark;
}

// Items are numbered from 0 in order, which keeps references readable;
// a line may give its item's number, its name, or the number and then the
// name. Without a number the item takes the next. A wrong number is one
// error: the line is read as if it said the next, and the items after it
// are no error whether they count on from the due number or the wrong one.
// Returns the number's field (empty for none) and the name's.
template <typename T>
std::string_view item_head(Source &s, std::string_view &rest, const std::vector<T> &items, text_kind kind,
                           const std::string &what, std::string_view &name)
{
	std::string_view after = rest, n_field;
	std::string_view f = field(after);
	if (f.empty() || f[0] != '@') {
		std::uint8_t n = number(s, f, what + " number");
		n_field = f;
		rest = after;
		if (n == 255 || items.size() == 255)
			fail(s, f, "no room for " + what + " 255: they are numbered 0 to 254");
		int due = static_cast<int>(items.size());
		if (n != due && n != due + s.slip[kind]) {
			note(s, f, "expected " + what + " " + std::to_string(due) + ", not " + std::to_string(n));
			s.slip[kind] = n - due;
		}
		f = field(after);
		if (!starts_name(f)) {
			name = {};
			return n_field;
		}
		rest = after;
	} else {
		rest = after;
		if (items.size() == 255)
			fail(s, f, "no room for " + what + " 255: they are numbered 0 to 254");
	}
	name = f;
	return n_field;
}

// The name of an item just counted, if its line gives one.
void name_item(Source &s, std::string_view name, item_kind kind, std::size_t number)
{
	if (name.empty())
		return;
	if (!is_name(name))
		return note(s, name, malformed_name(name));
	std::string twice = define_name(s.names, name, kind, static_cast<std::uint8_t>(number), place(s, name));
	if (!twice.empty())
		note(s, name, twice);
}

// Whether a field that takes a number of this kind names one instead: a
// name, which the whole source gives its number.
bool by_name(const Source &s, std::string_view f, item_kind kind, std::string_view code)
{
	if (f.empty() || f[0] != '@')
		return false;
	if (!is_name(f))
		fail(s, f, malformed_name(f));
	if (kind == item_kind::number)
		fail(s, f, "this parameter of " + std::string(code) + " is a number, not a name");
	return true;
}

// The number a name stands for where a use need not be recorded and the
// name is defined above as the kind the field takes; else none, and the
// use waits for the whole source. id: the name's.
std::optional<std::uint8_t> defined_above(Source &s, std::string_view f, item_kind kind, std::uint32_t &id)
{
	const NameTable &t = s.names;
	id = name_id(s.names, f);
	std::size_t d = t.definition[id];
	if (t.every_use || d == no_definition || t.names[d].kind != kind)
		return std::nullopt;
	return t.names[d].number;
}

// A use of a name, at its field, to be given its number. A name is 33
// characters at most; an item's count and a line's length stay within
// 32 bits, as a Field's columns do.
PendingName pending(const Source &s, std::string_view f, std::uint32_t id, item_kind kind, name_place where,
                    std::size_t item, std::size_t index)
{
	PendingName p{};
	p.name = f.data();
	p.line = s.line;
	p.id = id;
	p.item = static_cast<std::uint32_t>(item);
	p.index = static_cast<std::uint32_t>(index);
	p.kind = kind;
	p.place = where;
	return p;
}

void first_item(Source &s, int table)
{
	if (s.db.lines[table] == 0)
		s.db.lines[table] = s.line;
}

// A text that "+" lines may continue gathers in pending, whose room
// serves every text of the source, and goes to its item once whole: a
// long text is not copied again at each growth.
void end_text(Source &s)
{
	if (s.text != nullptr)
		s.text->assign(s.pending.begin(), s.pending.end());
	s.text = nullptr;
}

// The text of a new item, which a "+" line may continue. After a text
// ended by a stored 0 its table holds no more texts: the items that
// follow are counted only, and have none.
void set_text(Source &s, text_kind kind, std::string_view rest, Bytes &text, const std::string &item)
{
	if (s.zero_ended[kind]) {
		if (!trimmed(rest).empty())
			fail(s, trimmed(rest),
			     "the texts of its table ended with '\\0' above: " + item + " can hold none");
		return;
	}
	s.pending.clear();
	s.text = &text; // before the characters, so that a faulty line keeps those it read
	std::uint8_t end = characters(s, rest, s.pending);
	s.pending.push_back(end);
	s.zero_ended[kind] = end == 0;
	if (end != end_mark)
		end_text(s);
	s.text_table = kind;
}

// A text's field for its place: line 0 for a line without one.
Field text_place(const Source &s, std::string_view rest)
{
	std::string_view t = trimmed(rest);
	return t.empty() ? Field{} : place(s, t);
}

void parse_word(Source &s, std::string_view rest)
{
	std::string_view f = field(rest);
	std::string text = word_text(s, f);
	std::string_view n_field = field(rest);
	std::uint8_t n = number(s, n_field, "word number");
	no_more(s, rest);
	if (!s.db.vocabulary.empty() && s.db.vocabulary.back().number == 255)
		fail(s, f, "the vocabulary has already ended with its word numbered 255");
	first_item(s, vocabulary_table);
	s.db.vocabulary.push_back({text, n});
	s.places.vocabulary.push_back({place(s, s.keyword), place(s, f), place(s, n_field)});
	add_word(s.words, word_key(text), n);
}

// A message or a system message.
void parse_text_item(Source &s, std::string_view rest, std::vector<Bytes> &items, std::vector<TextPlace> &places,
                     text_kind kind, int table, const std::string &what, item_kind name_kind)
{
	std::string_view name;
	std::string_view n = item_head(s, rest, items, kind, what, name);
	first_item(s, table);
	name_item(s, name, name_kind, items.size());
	items.emplace_back();
	pad(places, items.size() - 1);
	places.push_back({place(s, s.keyword), n.empty() ? Field{} : place(s, n), text_place(s, rest), s.line});
	s.last_line = &places.back().last_line;
	set_text(s, kind, rest, items.back(), what + " " + std::to_string(items.size() - 1));
}

void parse_message(Source &s, std::string_view rest)
{
	parse_text_item(s, rest, s.db.messages, s.places.messages, message_texts, message_table, "message",
	                item_kind::message);
}

void parse_system(Source &s, std::string_view rest)
{
	parse_text_item(s, rest, s.db.system_messages, s.places.system_messages, system_texts, system_table,
	                "system message", item_kind::system);
}

void parse_location(Source &s, std::string_view rest)
{
	std::string_view name;
	std::string_view n = item_head(s, rest, s.db.locations, location_texts, "location", name);
	first_item(s, location_text_table);
	first_item(s, movement_table);
	name_item(s, name, item_kind::location, s.db.locations.size());
	s.db.locations.emplace_back();
	pad(s.places.locations, s.db.locations.size() - 1);
	s.places.locations.push_back(
		{place(s, s.keyword), n.empty() ? Field{} : place(s, n), text_place(s, rest), s.line, {}, {}});
	s.last_line = &s.places.locations.back().last_line;
	set_text(s, location_texts, rest, s.db.locations.back().description,
	         "location " + std::to_string(s.db.locations.size() - 1));
}

void parse_exit(Source &s, std::string_view rest)
{
	std::string_view line = rest, word_field;
	if (s.db.locations.empty())
		fail(s, s.keyword, "an exit needs a location line above it");
	std::uint8_t w = word(s, rest, word_field);
	if (w == 255)
		fail(s, trimmed(line), "word 255 ends an exit list and cannot be an exit's word");
	std::string_view to_field = field(rest);
	std::uint8_t to = 0;
	std::uint32_t id = 0;
	bool waits = false;
	if (by_name(s, to_field, item_kind::location, {})) {
		std::optional<std::uint8_t> n = defined_above(s, to_field, item_kind::location, id);
		waits = !n;
		to = n.value_or(0);
	} else {
		to = number(s, to_field, "destination");
	}
	no_more(s, rest);
	std::vector<Exit> &exits = s.db.locations.back().exits;
	if (waits)
		s.names.pending.push_back(pending(s, to_field, id, item_kind::location, name_place::exit_to,
		                                  s.db.locations.size() - 1, exits.size()));
	exits.push_back({w, to});
	pad(s.places.locations, s.db.locations.size());
	LocationPlace &l = s.places.locations.back();
	if (l.exits.empty())
		l.first_exit = place(s, s.keyword);
	l.exits.push_back({s.line});
}

// "carried, worn or not-created".
std::string start_words()
{
	std::string all;
	for (const start_row &o : start_states)
		all += (all.empty() ? "" : &o == std::end(start_states) - 1 ? " or " : ", ") + std::string(o.word);
	return all;
}

void parse_object(Source &s, std::string_view rest)
{
	std::string_view name;
	std::string_view n = item_head(s, rest, s.db.objects, object_texts, "object", name);
	// Counted before its start is read, so that a wrong start is one slip.
	first_item(s, object_text_table);
	first_item(s, object_start_table);
	name_item(s, name, item_kind::object, s.db.objects.size());
	s.db.objects.push_back({{}, 0});
	pad(s.places.objects, s.db.objects.size() - 1);
	s.places.objects.push_back({place(s, s.keyword), n.empty() ? Field{} : place(s, n), {}, {}, s.line});
	s.last_line = &s.places.objects.back().last_line;
	std::string_view f = field(rest);
	std::uint8_t start = 0;
	bool named = false;
	for (const start_row &o : start_states)
		if (f == o.word) {
			start = static_cast<std::uint8_t>(o.value);
			named = true;
		}
	if (!named && by_name(s, f, item_kind::location, {})) {
		std::uint32_t id = 0;
		if (std::optional<std::uint8_t> n = defined_above(s, f, item_kind::location, id))
			start = *n;
		else
			s.names.pending.push_back(pending(s, f, id, item_kind::location, name_place::object_start,
			                                  s.db.objects.size() - 1, 0));
	} else if (!named) {
		start = number(s, f, "start location");
		if (start >= 252 && start <= 254)
			fail(s, f,
			     "start location " + std::string(f) + " would read as a state: write " + start_words());
	}
	s.db.objects.back().start = start;
	s.places.objects.back().start = place(s, f);
	s.places.objects.back().text = text_place(s, rest);
	set_text(s, object_texts, rest, s.db.objects.back().description,
	         "object " + std::to_string(s.db.objects.size() - 1));
}

void start_entry(Source &s, std::string_view rest, std::vector<Entry> &table, std::vector<EntryPlace> &places,
                 int which)
{
	std::string_view at = trimmed(rest), verb_field, noun_field;
	std::uint8_t verb = word(s, rest, verb_field);
	std::uint8_t noun = word(s, rest, noun_field);
	no_more(s, rest);
	if (verb == 0)
		fail(s, at, "a verb numbered 0 would end the table");
	first_item(s, which);
	table.push_back({verb, noun, {}, {}});
	places.push_back({place(s, s.keyword), place(s, verb_field), place(s, noun_field), s.line, {}, {}});
	s.table = &table;
	s.entry_places = &places;
	s.last_line = &places.back().last_line;
}

void parse_action(Source &s, std::string_view rest)
{
	start_entry(s, rest, s.db.actions, s.places.actions, action_table);
}

void parse_status(Source &s, std::string_view rest)
{
	start_entry(s, rest, s.db.statuses, s.places.statuses, status_table);
}

// A condition or an action, by name or by number, with its parameters.
struct token_kind {
	std::optional<TokenCode> (*find)(std::string_view);
	int (*parameters)(std::uint8_t);
	const item_kind *(*kinds)(std::uint8_t);
	const char *kind, *a_kind, *keyword, *code;
};

constexpr token_kind condition_kind{condition_code,  condition_parameters, condition_kinds,
                                    "condition",     "a condition",        line_kinds[line_if].keyword.data(),
                                    "condition code"};
constexpr token_kind action_kind{action_code,  action_parameters, action_kinds,
                                 "action",     "an action",       line_kinds[line_do].keyword.data(),
                                 "action code"};

// The code and its parameters go on the list only when the line is sound,
// so that a faulty line leaves the list as it was.
void add_token(Source &s, std::string_view rest, Bytes &list, std::vector<TokenPlace> &places, const token_kind &k,
               const token_kind &other)
{
	std::string_view name = field(rest);
	std::optional<TokenCode> t;
	if (all_digits(name)) {
		std::uint8_t code = number(s, name, k.code);
		if (code == 255)
			fail(s, name, "code 255 ends a list and names no " + std::string(k.kind));
		t = TokenCode{code, k.parameters(code), k.kinds(code)};
	} else if (name.empty()) {
		fail(s, name, std::string("missing ") + k.kind);
	} else if (t = k.find(name); !t && other.find(name)) {
		fail(s, name, std::string(name) + " is " + other.a_kind + ": write it with '" + other.keyword + "'");
	} else if (!t) {
		fail(s, name, std::string("unknown ") + k.kind + " '" + shown(name) + "'");
	}
	int given = 0;
	std::uint8_t codes[3] = {t->code}; // no code takes more than two parameters
	std::string_view f = field(rest), extra;
	std::string_view names[2]; // the parameters given by name whose numbers wait for the whole source
	std::uint32_t ids[2] = {};
	for (; !f.empty() && f[0] != '#'; f = field(rest), given++)
		if (given < t->parameters && given < 2) {
			if (!by_name(s, f, t->kinds[given], name))
				codes[given + 1] = number(s, f, "parameter");
			else if (std::optional<std::uint8_t> n = defined_above(s, f, t->kinds[given], ids[given]))
				codes[given + 1] = *n;
			else
				names[given] = f;
		} else if (extra.data() == nullptr) {
			extra = f;
		}
	if (given != t->parameters)
		fail(s, given < t->parameters ? f : extra,
		     std::string(name) + " takes " + std::to_string(t->parameters) + " parameter" +
		             (t->parameters == 1 ? "" : "s") + ", not " + std::to_string(given));
	for (int k = 0; k < given; k++)
		if (!names[k].empty()) {
			PendingName use = pending(s, names[k], ids[k], t->kinds[k], name_place::list_byte,
			                          s.table->size() - 1, list.size() + 1 + static_cast<std::size_t>(k));
			use.statuses = s.table == &s.db.statuses;
			use.actions = &list == &s.table->back().actions;
			s.names.pending.push_back(use);
		}
	list.insert(list.end(), codes, codes + 1 + given);
	places.push_back({s.line});
}

Entry &current_entry(const Source &s, const char *a_line)
{
	if (s.table == nullptr)
		fail(s, s.keyword, std::string(a_line) + " line needs an action or status line above it");
	return s.table->back();
}

void parse_if(Source &s, std::string_view rest)
{
	Entry &e = current_entry(s, "an 'if'");
	if (!e.actions.empty())
		fail(s, trimmed(rest), "an entry's conditions come before its actions");
	add_token(s, rest, e.conditions, s.entry_places->back().conditions, condition_kind, action_kind);
}

void parse_do(Source &s, std::string_view rest)
{
	Entry &e = current_entry(s, "a 'do'");
	add_token(s, rest, e.actions, s.entry_places->back().actions, action_kind, condition_kind);
}

// A flag's name: "flag @NAME N".
void parse_flag(Source &s, std::string_view rest)
{
	std::string_view name = field(rest);
	if (!is_name(name))
		fail(s, name,
		     name.empty() || name[0] != '@' ? "a flag line names a flag: flag @NAME N" : malformed_name(name));
	std::string_view n_field = field(rest);
	std::uint8_t n = number(s, n_field, "flag number");
	no_more(s, rest);
	std::string twice = define_name(s.names, name, item_kind::flag, n, place(s, name));
	if (!twice.empty())
		fail(s, name, twice);
}

// How each line kind is read, by its place among the line kinds.
struct line_parser {
	line_id line;
	void (*parse)(Source &, std::string_view);
};

// A setting is said once; its number goes to the header's byte.
template <std::uint8_t Database::*value, Field SourcePlaces::*at>
void parse_setting(Source &s, std::string_view rest)
{
	if (int first = (s.places.*at).line; first != 0)
		fail(s, s.keyword,
		     "a second '" + std::string(s.keyword) + "' line: the first is line " + std::to_string(first));
	std::string_view f = field(rest);
	std::uint8_t n = number(s, f, s.keyword);
	no_more(s, rest);
	s.db.*value = n;
	s.places.*at = place(s, f);
}

// clang-format off
constexpr line_parser line_parsers[] = {
	{line_word,         parse_word},
	{line_message,      parse_message},
	{line_location,     parse_location},
	{line_exit,         parse_exit},
	{line_object,       parse_object},
	{line_action,       parse_action},
	{line_status,       parse_status},
	{line_if,           parse_if},
	{line_do,           parse_do},
	{line_system,       parse_system},
	{line_flag,         parse_flag},
	{line_portable,     parse_setting<&Database::portable,     &SourcePlaces::portable>},
	{line_text_color,   parse_setting<&Database::text_color,   &SourcePlaces::text_color>},
	{line_screen_color, parse_setting<&Database::screen_color, &SourcePlaces::screen_color>},
	{line_border_color, parse_setting<&Database::border_color, &SourcePlaces::border_color>},
};
// clang-format on

static_assert(
	std::size(line_parsers) == line_ids &&
		[] {
			for (int k = 0; k < line_ids; k++)
				if (line_parsers[k].line != k)
					return false;
			return true;
		}(),
	"one parser for each line kind, in the order of line_kinds");

void continue_text(Source &s, std::string_view line, std::string_view keyword)
{
	std::string_view rest = line.substr(static_cast<std::size_t>(keyword.data() - line.data()) + 1);
	// The text above failed; the characters of this line are told all the
	// same, so that one run names them all.
	if (s.skipping) {
		Bytes ignored;
		characters(s, rest, ignored);
		return;
	}
	if (s.text == nullptr)
		fail(s, keyword, "a '+' line continues a text, and there is none above it");
	Bytes &text = s.pending;
	text.back() = stored(' ', false);
	std::uint8_t end = characters(s, rest, text);
	text.push_back(end);
	if (end == 0)
		s.zero_ended[s.text_table] = true;
	if (end != end_mark)
		end_text(s);
	if (s.last_line != nullptr)
		*s.last_line = s.line;
}

void parse_line(Source &s, std::string_view line)
{
	std::string_view rest = line;
	std::string_view keyword = field(rest);
	if (keyword.empty() || keyword[0] == '#')
		return;
	s.keyword = keyword;
	if (keyword[0] == '+') {
		continue_text(s, line, keyword);
		return;
	}
	const line_kind *k = s.kind_above;
	if (k == nullptr || !same_keyword(keyword, k->keyword))
		k = s.kind_above = find_line_kind(keyword);
	if (k != nullptr && k->attached && s.skipping)
		return;
	if (k == nullptr || !k->attached) {
		end_text(s);
		s.last_line = nullptr;
		s.skipping = true; // until the line is read whole
	}
	if (k != nullptr) {
		line_parsers[k - line_kinds].parse(s, rest);
		s.skipping = false;
		if (k->attached && s.last_line != nullptr)
			*s.last_line = s.line;
		return;
	}
	fail(s, keyword, "unknown line kind '" + shown(keyword) + "'");
}

}

ParsedSource parse_source(std::string_view text, void (*let_go)(std::string_view), bool every_use)
{
	constexpr std::size_t let_go_every = std::size_t{16} << 20;
	std::size_t let_go_at = 0;
	Source s;
	s.names.every_use = every_use;
	s.db.vocabulary.clear();
	SourceLines &lines = s.places.lines;
	lines.text = text;
	// The byte order mark some editors write first.
	std::size_t at = text.starts_with("\xef\xbb\xbf") ? 3 : 0;
	s.names.text = text.substr(at);
	// A line ends in LF, CR LF or a lone CR, as the editors count lines.
	while (at < text.size()) {
		if (let_go != nullptr && at - let_go_at >= let_go_every) {
			let_go(text.substr(0, at));
			let_go_at = at;
		}
		std::size_t end = line_end(text, at);
		std::string_view line = text.substr(at, end - at);
		if (s.line % lines_per_mark == 0)
			lines.marks.push_back(at);
		at = next_line(text, end);
		s.line++;
		s.text_line = line;
		s.ascii_line = -1;
		try {
			parse_line(s, line);
		} catch (const line_fault &f) {
			s.errors.push_back({s.line, f.column, f.message});
		} catch (const line_faults &faults) {
			for (const line_fault &f : faults.all)
				s.errors.push_back({s.line, f.column, f.message});
		}
	}
	end_text(s);
	std::vector<NameUse> uses;
	resolve_names(s.names, s.db, s.errors, uses);
	std::stable_sort(s.errors.begin(), s.errors.end(), [](const SourceError &a, const SourceError &b) {
		return a.line != b.line ? a.line < b.line : a.column < b.column;
	});
	if (s.db.vocabulary.empty() || s.db.vocabulary.back().number != 255)
		s.errors.push_back(
			{s.line > 0 ? s.line : 1, 1, "the vocabulary does not end with a word numbered 255"});
	SourcePlaces &p = s.places;
	pad(p.messages, s.db.messages.size());
	pad(p.system_messages, s.db.system_messages.size());
	pad(p.locations, s.db.locations.size());
	pad(p.objects, s.db.objects.size());
	return {std::move(s.db), std::move(s.places), std::move(s.errors), std::move(s.names.names), std::move(uses)};
}

std::string error_lines(const std::vector<SourceError> &errors, const std::string &name)
{
	std::string all;
	for (const SourceError &e : errors)
		put_positioned(all, name, e.line, e.column, "", e.text);
	if (!all.empty())
		all.pop_back();
	return all;
}

Database parse_game(std::string_view text, const std::string &name)
{
	ParsedSource parsed = parse_source(text);
	if (!parsed.errors.empty())
		throw std::runtime_error(error_lines(parsed.errors, name));
	return std::move(parsed.db);
}

Database parse_game(std::istream &in, const std::string &name)
{
	std::ostringstream all;
	all << in.rdbuf();
	return parse_game(std::string_view(all.str()), name);
}

Database read_game(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		throw std::runtime_error(path + ": cannot open");
	return parse_game(in, path);
}

}
