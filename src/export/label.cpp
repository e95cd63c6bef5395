// Short names and the escapes of DOT labels.
#include "label.h"

#include <cstddef>
#include <string_view>

constexpr std::size_t name_limit = 24;

// A line break inside a description separates words like a blank does.
static bool separates(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Words joined by one blank each, as many as fit; a first word longer than
// the limit is cut, since it has no boundary to cut at.
static std::string first_words(std::string_view s)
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
		if (name.size() + blank + (j - i) > name_limit) {
			if (name.empty())
				name = s.substr(i, name_limit);
			return name;
		}
		if (blank != 0)
			name.push_back(' ');
		name.append(s.substr(i, j - i));
		i = j;
	}
}

std::string short_name(const text_item &t)
{
	std::string_view s = t.text;
	if (!t.inverse.empty() && t.inverse.front().first == 0) {
		std::string title = first_words(s.substr(0, static_cast<std::size_t>(t.inverse.front().second)));
		if (!title.empty())
			return title;
	}
	return first_words(s);
}

static bool is_control(unsigned char c)
{
	return c < 32 || c == 127;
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

void append_html(std::string &out, const std::string &raw)
{
	for (unsigned char c : raw) {
		const char *entity = html_entity(c);
		if (entity != nullptr)
			out.append(entity);
		else if (is_control(c))
			out.push_back('?');
		else
			append_utf8(out, c);
	}
}
