// Short names and the escapes of DOT labels.
#include "label.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t name_limit = 24;

// A line break inside a description separates words like a blank does.
// A table, since a damaged title runs to kilobytes, each read a byte at a time.
constexpr std::array<bool, 256> separators = [] {
	std::array<bool, 256> is{};
	for (char c : {' ', '\t', '\n', '\r'})
		is[static_cast<unsigned char>(c)] = true;
	return is;
}();

bool separates(char c)
{
	return separators[static_cast<unsigned char>(c)];
}

// The next word from i on, past the separators before it: where it starts
// and ends, read no further than most characters and one more.
std::pair<std::size_t, std::size_t> next_word(std::string_view s, std::size_t i, std::size_t most)
{
	while (i < s.size() && separates(s[i]))
		i++;
	std::size_t j = i;
	while (j < s.size() && j - i <= most && !separates(s[j]))
		j++;
	return {i, j};
}

// Words joined by one blank each, as many as fit in limit; a first word
// longer than the limit is cut, since it has no boundary to cut at. A
// damaged text can run to kilobytes without a blank: what cannot fit is
// left unread.
std::string first_words(std::string_view s, std::size_t limit)
{
	std::string name;
	std::size_t i = 0;
	for (;;) {
		std::size_t blank = name.empty() ? 0 : 1;
		if (!name.empty() && name.size() + blank >= limit)
			return name; // no word fits after it
		auto [from, to] = next_word(s, i, limit - name.size() - blank);
		if (from == s.size())
			return name;
		if (name.size() + blank + (to - from) > limit) {
			if (name.empty())
				name = s.substr(from, limit);
			return name;
		}
		if (blank != 0)
			name.push_back(' ');
		name.append(s.substr(from, to - from));
		i = to;
	}
}

// All the words joined by one blank each, read until they hold enough
// characters: the name then is the start of the whole one.
std::string all_words(std::string_view s, std::size_t enough)
{
	std::string name;
	std::size_t i = 0;
	while (name.size() < enough) {
		auto [from, to] = next_word(s, i, enough - name.size());
		if (from == s.size())
			return name;
		if (!name.empty())
			name.push_back(' ');
		name.append(s.substr(from, to - from));
		i = to;
	}
	return name;
}

}

// A title is never cut, however long: the map wraps it.
std::string short_name(const text_item &t, std::size_t enough)
{
	std::string_view s = t.text;
	if (!t.inverse.empty() && t.inverse.front().first == 0) {
		std::string title = all_words(s.substr(0, static_cast<std::size_t>(t.inverse.front().second)), enough);
		if (!title.empty())
			return title;
	}
	return first_words(s, name_limit);
}

// A damaged title can run to kilobytes: past this many lines the name is
// cut, so that no box outgrows the map.
constexpr std::size_t name_lines = 5;
// Each line but the last takes at most a blank more than its characters.
static_assert(wrapped_chars == name_lines * (name_limit + 1) + 1);

std::vector<std::string> wrap_name(const std::string &name)
{
	std::vector<std::string> lines;
	std::string_view rest = name;
	while (rest.size() > name_limit) {
		if (lines.size() + 1 == name_lines) {
			lines.emplace_back(std::string(rest.substr(0, name_limit - 3)) + "...");
			return lines;
		}
		std::size_t blank = rest.substr(0, name_limit + 1).rfind(' ');
		bool at_blank = blank != std::string_view::npos && blank != 0;
		std::size_t end = at_blank ? blank : name_limit;
		lines.emplace_back(rest.substr(0, end));
		rest.remove_prefix(at_blank ? end + 1 : end);
	}
	lines.emplace_back(rest);
	return lines;
}

namespace {

bool is_control(unsigned char c)
{
	return c < 32 || c == 127;
}

// A character as the page shows it: a control character in caret form, one
// of 128 to 159 as its hex escape, any other as UTF-8.
void append_shown(std::string &out, unsigned char c)
{
	static constexpr char hex[] = "0123456789abcdef";
	if (is_control(c)) {
		out.push_back('^');
		out.push_back(static_cast<char>(c ^ 64));
	} else if (c >= 128 && c < 160) {
		out += "\\x";
		out.push_back(hex[c >> 4]);
		out.push_back(hex[c & 15]);
	} else {
		append_utf8(out, c);
	}
}

// The bytes that go between double quotes as they stand: printable ASCII
// but for the quote and the backslash.
constexpr std::array<bool, 256> quoted_plain = [] {
	std::array<bool, 256> plain{};
	for (int c = ' '; c <= '~'; c++)
		plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
	return plain;
}();

// Plain bytes, those the table lets stand, go in a run at a time, each
// other one through escape: a damaged title runs to kilobytes, and pages
// and maps write thousands of texts.
template <class Escape>
void append_runs(std::string &out, const std::string &raw, const std::array<bool, 256> &plain, Escape escape)
{
	for (std::size_t at = 0; at < raw.size();) {
		std::size_t end = at;
		while (end < raw.size() && plain[static_cast<unsigned char>(raw[end])])
			end++;
		out.append(raw, at, end - at);
		if (end == raw.size())
			return;
		escape(static_cast<unsigned char>(raw[end]));
		at = end + 1;
	}
}

}

// dot expands \N, \G and their kind in labels and tooltips, of both kinds:
// every backslash goes doubled.
void append_quoted(std::string &out, const std::string &raw)
{
	append_runs(out, raw, quoted_plain, [&out](unsigned char c) {
		std::string shown;
		append_shown(shown, c);
		for (char k : shown) {
			if (k == '"' || k == '\\')
				out.push_back('\\');
			out.push_back(k);
		}
	});
}

namespace {
struct entity_row {
	char c;
	const char *text;
};

constexpr entity_row entity_rows[] = {
	{'&', "&amp;"},
	{'<', "&lt;"},
	{'>', "&gt;"},
	{'"', "&quot;"},
};
}

const char *html_entity(unsigned char c)
{
	for (const entity_row &e : entity_rows)
		if (e.c == static_cast<char>(c))
			return e.text;
	return nullptr;
}

// The bytes that go into markup as they stand: printable ASCII but for
// the entities and ']'.
constexpr std::array<bool, 256> plain_bytes = [] {
	std::array<bool, 256> plain{};
	for (int c = ' '; c <= '~'; c++)
		plain[static_cast<std::size_t>(c)] = c != ']';
	for (const entity_row &e : entity_rows)
		plain[static_cast<unsigned char>(e.c)] = false;
	return plain;
}();

// In dot's HTML-like labels a backslash is no plain byte either.
constexpr std::array<bool, 256> label_plain_bytes = [] {
	std::array<bool, 256> plain = plain_bytes;
	plain['\\'] = false;
	return plain;
}();

// Graphviz's label reader takes a text of a lone ']' between two tags for
// the end of a section it never opened, so every ']' goes as its number.
void append_html(std::string &out, const std::string &raw)
{
	append_runs(out, raw, plain_bytes, [&out](unsigned char c) {
		const char *entity = html_entity(c);
		if (entity != nullptr)
			out.append(entity);
		else if (c == ']')
			out.append("&#93;");
		else if (is_control(c))
			out.push_back('?');
		else
			append_utf8(out, c);
	});
}

// The same for an HTML-like label of dot, which expands escapes such as
// \N even there: a backslash goes doubled, and every character is shown
// as the page shows it, a caret form's character escaped in turn (^] is
// "^&#93;").
void append_html_label(std::string &out, const std::string &raw)
{
	append_runs(out, raw, label_plain_bytes, [&out](unsigned char c) {
		std::string shown;
		append_shown(shown, c);
		for (char k : shown) {
			const char *entity = html_entity(static_cast<unsigned char>(k));
			if (entity != nullptr)
				out.append(entity);
			else if (k == ']')
				out.append("&#93;");
			else if (k == '\\')
				out.append("\\\\");
			else
				out.push_back(k);
		}
	});
}
