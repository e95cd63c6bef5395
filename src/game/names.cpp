// The names of a source's items and flags, told their numbers once the
// whole source is read.
#include "names.h"
#include "source_chars.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace builder {

namespace {

constexpr std::size_t longest_name = 32;

constexpr bool letter(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr auto name_chars = [] {
	std::array<bool, 256> chars{};
	for (int c = 0; c < 256; c++)
		chars[static_cast<std::size_t>(c)] =
			letter(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '_' || c == '-';
	return chars;
}();

struct kind_name {
	const char *article, *name;
};

// By item_kind.
// clang-format off
constexpr kind_name kind_names[] = {
	{"a",  "number"},
	{"a",  "message"},
	{"a",  "location"},
	{"an", "object"},
	{"a",  "system message"},
	{"a",  "flag"},
};
// clang-format on

// Edits that turn one name into the other, for the nearest to suggest.
std::size_t distance(std::string_view a, std::string_view b)
{
	std::vector<std::size_t> row(b.size() + 1);
	for (std::size_t j = 0; j <= b.size(); j++)
		row[j] = j;
	for (std::size_t i = 1; i <= a.size(); i++) {
		std::size_t diagonal = row[0];
		row[0] = i;
		for (std::size_t j = 1; j <= b.size(); j++) {
			std::size_t above = row[j];
			row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
			diagonal = above;
		}
	}
	return row[b.size()];
}

// The defined name nearest to an unknown one, of the kind it takes if one
// is as near; none past a third of its length in edits.
const NameDefinition *nearest(const NameTable &t, std::string_view name, item_kind kind)
{
	const NameDefinition *best = nullptr;
	std::size_t best_distance = std::max<std::size_t>(2, name.size() / 3) + 1;
	for (const NameDefinition &d : t.names) {
		std::size_t n = distance(name, d.name);
		if (n < best_distance ||
		    (n == best_distance && best != nullptr && best->kind != kind && d.kind == kind)) {
			best = &d;
			best_distance = n;
		}
	}
	return best;
}

// Suggestions are looked for among many names only for the first unknown
// names: a source full of them is told each, without a search each.
constexpr std::size_t suggested_at_most = 64;

std::string unknown(const NameTable &t, std::string_view name, item_kind kind, std::size_t &searched)
{
	std::string text = "unknown name '" + std::string(name) + "'";
	if (searched++ >= suggested_at_most)
		return text;
	if (const NameDefinition *d = nearest(t, name, kind))
		text += "; did you mean '" + d->name + "' (line " + std::to_string(d->at.line) + ")?";
	return text;
}

// Where the line of a use starts, found back from the name: a long source
// written with names has millions of uses, few of them told.
const char *line_start(const NameTable &t, const PendingName &p)
{
	const char *start = p.name;
	while (start > t.text.data() && start[-1] != '\n' && start[-1] != '\r')
		start--;
	return start;
}

// What takes the name: a code's parameter names its code as the line
// writes it, its field after the keyword.
std::string taker(const NameTable &t, const PendingName &p)
{
	if (p.place == name_place::exit_to)
		return "an exit leads to";
	if (p.place == name_place::object_start)
		return "an object starts at";
	const char *start = line_start(t, p);
	std::string_view rest(start, static_cast<std::size_t>(p.name - start));
	next_field(rest);
	return std::string(next_field(rest)) + " takes";
}

void put_number(Database &db, const PendingName &p, std::uint8_t n)
{
	if (p.place == name_place::list_byte) {
		Entry &e = (p.statuses ? db.statuses : db.actions)[p.item];
		(p.actions ? e.actions : e.conditions)[p.index] = n;
	} else if (p.place == name_place::exit_to) {
		db.locations[p.item].exits[p.index].to = n;
	} else {
		db.objects[p.item].start = n;
	}
}

}

std::string made_name(std::string_view text, std::size_t title, bool drop_article, const char *fallback,
                      std::size_t number)
{
	constexpr std::size_t first_words = 3;
	constexpr std::string_view articles[] = {"a", "an", "the"};
	// Runs of letters and digits, an apostrophe inside a word left out;
	// only as many as a name can take, as a text may be long: the first
	// words past an article, or those that joined overfill a name even
	// without their article and its '_'.
	constexpr std::size_t article_room = 4;
	std::vector<std::string> words;
	std::string word;
	std::string_view from = title > 0 ? text.substr(0, title) : text;
	std::size_t joined = 1; // '@' and the words so far, joined by '_'
	for (std::size_t k = 0; k <= from.size(); k++) {
		char c = k < from.size() ? from[k] : ' ';
		if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
			word.push_back(c);
		else if (c >= 'A' && c <= 'Z')
			word.push_back(static_cast<char>(c - 'A' + 'a'));
		else if (c == '\'' && !word.empty())
			continue;
		else if (!word.empty()) {
			joined += (words.empty() ? 0 : 1) + word.size();
			words.push_back(std::move(word)), word.clear();
			if ((title == 0 && words.size() > first_words) || joined > longest_name + 1 + article_room)
				break;
		}
	}
	std::size_t first = 0;
	if (drop_article && title == 0 && words.size() > 1)
		for (std::string_view a : articles)
			if (words[0] == a)
				first = 1;
	std::string name = "@";
	for (std::size_t k = first; k < words.size() && (title > 0 || k < first + first_words); k++) {
		if (name.size() > 1 && name.size() + 1 + words[k].size() > longest_name + 1)
			break;
		name += (name.size() > 1 ? "_" : "") + words[k];
	}
	if (name.size() == 1 || name[1] < 'a')
		// Strings here are built by appending, where g++ 12's optimizer sees
		// a false overlap in "@" + ...
		return std::string("@").append(fallback).append("_").append(std::to_string(number));
	return name.substr(0, longest_name + 1);
}

std::string unique_name(const std::string &name, const std::function<bool(const std::string &)> &taken)
{
	int suffix = 2;
	return unique_name(name, taken, suffix);
}

std::string unique_name(const std::string &name, const std::function<bool(const std::string &)> &taken, int &suffix)
{
	auto numbered = [&name](int n) {
		std::string end = std::string("_").append(std::to_string(n));
		return name.substr(0, longest_name + 1 - end.size()) + end;
	};
	int n = suffix > 2 ? suffix : 1; // 1: the bare name
	std::string tried = n == 1 ? name : numbered(n);
	while (taken(tried))
		tried = numbered(n = std::max(n + 1, 2));
	suffix = n + 1;
	return tried;
}

bool is_name(std::string_view f)
{
	if (f.size() < 2 || f.size() > longest_name + 1 || f[0] != '@' || !letter(f[1]))
		return false;
	for (char c : f.substr(1))
		if (!name_chars[static_cast<unsigned char>(c)])
			return false;
	return true;
}

bool starts_name(std::string_view f)
{
	return f.size() >= 2 && f[0] == '@' && letter(f[1]);
}

std::string malformed_name(std::string_view f)
{
	return "malformed name '" + shown(f) + "': a name is '@' and a letter, then letters, digits, '_' or '-', " +
	       std::to_string(longest_name) + " characters at most";
}

std::string a_kind(item_kind kind)
{
	const kind_name &k = kind_names[static_cast<std::size_t>(kind)];
	return std::string(k.article) + " " + k.name;
}

namespace {

static_assert(sizeof(NameKey) >= longest_name + 1, "a key holds a name and its '@'");

// The last n bytes of a name, 1 to 7, as one word with zero above them:
// two loads that may overlap, as a word read over bytes just stored one
// by one waits for them.
std::uint64_t tail_word(const char *p, std::size_t n)
{
	if constexpr (std::endian::native == std::endian::little) {
		if (n >= 4) {
			std::uint32_t low, high;
			std::memcpy(&low, p, 4);
			std::memcpy(&high, p + n - 4, 4);
			return low | std::uint64_t{high} << (8 * (n - 4));
		}
		if (n >= 2) {
			std::uint16_t low, high;
			std::memcpy(&low, p, 2);
			std::memcpy(&high, p + n - 2, 2);
			return low | std::uint64_t{high} << (8 * (n - 2));
		}
		return static_cast<unsigned char>(p[0]);
	}
	std::uint64_t word = 0;
	std::memcpy(&word, p, n);
	return word;
}

NameKey key_of(std::string_view name)
{
	NameKey key{};
	std::size_t n = std::min(name.size(), sizeof key.words), k = 0;
	for (; k + 8 <= n; k += 8)
		std::memcpy(&key.words[k / 8], name.data() + k, 8);
	if (k < n)
		key.words[k / 8] = tail_word(name.data() + k, n - k);
	return key;
}

bool same_key(const NameKey &a, const NameKey &b)
{
	std::uint64_t differ = 0;
	for (std::size_t k = 0; k < std::size(a.words); k++)
		differ |= a.words[k] ^ b.words[k];
	return differ == 0;
}

std::size_t name_hash(const NameKey &key)
{
	std::uint64_t h = 0;
	for (std::size_t k = 0; k < std::size(key.words) && key.words[k] != 0; k++)
		h = (h ^ key.words[k]) * 0x9e3779b97f4a7c15;
	// Every bit of the key stirred into the high half, which picks the slot.
	h ^= h >> 33;
	h *= 0xff51afd7ed558ccd;
	return static_cast<std::size_t>(h ^ h >> 33);
}

std::size_t name_slot(const NameTable &t, const NameKey &key, std::size_t hash)
{
	std::size_t mask = t.slots.size() - 1, k = (hash >> 32) & mask;
	auto check = static_cast<std::uint32_t>(hash);
	while (t.slots[k] != 0 && (static_cast<std::uint32_t>(t.slots[k] >> 32) != check ||
	                           !same_key(t.keys[static_cast<std::uint32_t>(t.slots[k]) - 1], key)))
		k = (k + 1) & mask;
	return k;
}

}

std::uint32_t name_id(NameTable &t, std::string_view name)
{
	NameKey key = key_of(name);
	std::size_t hash = name_hash(key);
	std::size_t k = name_slot(t, key, hash);
	if (t.slots[k] != 0)
		return static_cast<std::uint32_t>(t.slots[k]) - 1;
	auto id = static_cast<std::uint32_t>(t.met.size());
	t.met.push_back(name);
	t.keys.push_back(key);
	t.definition.push_back(no_definition);
	if (2 * t.met.size() > t.slots.size()) {
		std::vector<std::uint64_t>(2 * t.slots.size()).swap(t.slots);
		for (std::uint32_t n = 0; n < id; n++) {
			std::size_t h = name_hash(t.keys[n]);
			t.slots[name_slot(t, t.keys[n], h)] =
				std::uint64_t{static_cast<std::uint32_t>(h)} << 32 | (n + 1);
		}
		k = name_slot(t, key, hash);
	}
	t.slots[k] = std::uint64_t{static_cast<std::uint32_t>(hash)} << 32 | (id + 1);
	return id;
}

std::string define_name(NameTable &t, std::string_view name, item_kind kind, std::uint8_t number, Field at)
{
	std::uint32_t id = name_id(t, name);
	if (t.definition[id] != no_definition)
		return std::string("'")
		        .append(name)
		        .append("' is already defined at line ")
		        .append(std::to_string(t.names[t.definition[id]].at.line));
	t.definition[id] = t.names.size();
	t.names.push_back({std::string(name), kind, number, at});
	return "";
}

namespace {

// The field of a use.
Field field_of(const NameTable &t, const PendingName &p, std::string_view name)
{
	const char *start = line_start(t, p);
	std::string_view before(start, static_cast<std::size_t>(p.name - start));
	return {p.line, characters_in(before) + 1, static_cast<int>(name.size())};
}

}

void resolve_names(NameTable &t, Database &db, std::vector<SourceError> &errors, std::vector<NameUse> &uses)
{
	std::size_t searched = 0;
	for (const PendingName &p : t.pending) {
		std::string_view name = t.met[p.id];
		std::size_t found = t.definition[p.id];
		if (found == no_definition) {
			Field at = field_of(t, p, name);
			errors.push_back({at.line, at.column, unknown(t, name, p.kind, searched)});
			uses.push_back({at, no_definition, false});
			continue;
		}
		const NameDefinition &d = t.names[found];
		if (d.kind == p.kind) {
			if (t.every_use)
				uses.push_back({field_of(t, p, name), found, true});
			put_number(db, p, d.number);
		} else {
			Field at = field_of(t, p, name);
			uses.push_back({at, found, false});
			errors.push_back(
				{at.line, at.column,
			         "'" + d.name + "' is " + a_kind(d.kind) + "; " + taker(t, p) + " " + a_kind(p.kind)});
		}
	}
}

}
