// Short names and the escapes of DOT labels.
#include "label.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

constexpr std::size_t name_limit = 24;

// A line break inside a description separates words like a blank does.
bool separates(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Words joined by one blank each, as many as fit in limit; a first word
// longer than the limit is cut, since it has no boundary to cut at.
std::string first_words(std::string_view s, std::size_t limit)
{
	std::string name;
	std::size_t i = 0;
	for (;;) {
		while (i < s.size() && separates(s[i]))
			i++;
		if (i == s.size())
			return name;
		std::size_t j = i;
		while (j < s.size() && !separates(s[j]))
			j++;
		std::size_t blank = name.empty() ? 0 : 1;
		if (name.size() + blank + (j - i) > limit) {
			if (name.empty())
				name = s.substr(i, limit);
			return name;
		}
		if (blank != 0)
			name.push_back(' ');
		name.append(s.substr(i, j - i));
		i = j;
	}
}

}

// A title is never cut, however long: the map wraps it.
std::string short_name(const text_item &t)
{
	std::string_view s = t.text;
	if (!t.inverse.empty() && t.inverse.front().first == 0) {
		std::string title = first_words(s.substr(0, static_cast<std::size_t>(t.inverse.front().second)),
		                                std::string_view::npos);
		if (!title.empty())
			return title;
	}
	return first_words(s, name_limit);
}

std::vector<std::string> wrap_name(const std::string &name)
{
	std::vector<std::string> lines;
	std::string_view rest = name;
	while (rest.size() > name_limit) {
		std::size_t blank = rest.substr(0, name_limit + 1).rfind(' ');
		if (blank == std::string_view::npos || blank == 0)
			blank = rest.find(' ');
		if (blank == std::string_view::npos)
			break;
		lines.emplace_back(rest.substr(0, blank));
		rest.remove_prefix(blank + 1);
	}
	lines.emplace_back(rest);
	return lines;
}

namespace {

bool is_control(unsigned char c)
{
	return c < 32 || c == 127;
}

}

void append_quoted(std::string &out, const std::string &raw)
{
	for (unsigned char c : raw) {
		if (c == '"' || c == '\\')
			out.push_back('\\');
		if (is_control(c))
			out.push_back('?');
		else
			append_utf8(out, c);
	}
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

// Graphviz's label reader takes a text of a lone ']' between two tags for
// the end of a section it never opened, so every ']' goes as its number.
void append_html(std::string &out, const std::string &raw)
{
	// Most of a text is printable ASCII that needs no escape, and goes in
	// a run at a time: pages and maps write thousands of such texts.
	std::size_t at = 0;
	while (at < raw.size()) {
		std::size_t plain = at;
		while (plain < raw.size() && plain_bytes[static_cast<unsigned char>(raw[plain])])
			plain++;
		out.append(raw, at, plain - at);
		if (plain == raw.size())
			break;
		at = plain + 1;
		unsigned char c = static_cast<unsigned char>(raw[plain]);
		const char *entity = html_entity(c);
		if (entity != nullptr)
			out.append(entity);
		else if (c == ']')
			out.append("&#93;");
		else if (is_control(c))
			out.push_back('?');
		else
			append_utf8(out, c);
	}
}
