#include "page_reader.h"

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dot_reader.h"

// A reader of the markup the page writes, kept apart from the page's own
// code and stricter than a browser: UTF-8 throughout; elements that nest
// and close, void ones (meta) never closed; lower-case names; every
// attribute quoted, its value free of '<' and of raw quotes; text free
// of '<' and '>' but in the one style element; entities named or
// numbered; no control character but tab and newline; no script element
// and no attribute that runs script or loads anything; ids unique and
// every "#" link pointing at one of them.
namespace {

namespace html {

const std::set<std::string> void_elements = {"meta", "br"};

bool entity_at(const std::string &s, std::size_t &i)
{
	std::size_t end = s.find(';', i);
	if (end == std::string::npos || end == i + 1 || end - i > 10)
		return false;
	for (std::size_t k = i + 1; k < end; k++) {
		char c = s[k];
		bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'), digit = c >= '0' && c <= '9';
		if (!letter && !digit && !(k == i + 1 && c == '#'))
			return false;
	}
	i = end;
	return true;
}

bool plain_text(const std::string &s, std::size_t from, std::size_t to)
{
	for (std::size_t i = from; i < to; i++) {
		unsigned char c = static_cast<unsigned char>(s[i]);
		if (c == '>' || (c < 32 && c != '\n' && c != '\t') || c == 127)
			return false;
		if (c == '&' && !entity_at(s, i))
			return false;
	}
	return true;
}

struct tag {
	std::string name;
	bool closing = false;
	std::vector<std::pair<std::string, std::string>> attributes;
};

bool name_char(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

// The tag from '<' at i to its '>', after which i stands.
bool read_tag(const std::string &s, std::size_t &i, tag &t)
{
	i++;
	if (i < s.size() && s[i] == '/') {
		t.closing = true;
		i++;
	}
	while (i < s.size() && name_char(s[i]))
		t.name.push_back(s[i++]);
	if (t.name.empty())
		return false;
	for (;;) {
		if (i >= s.size())
			return false;
		if (s[i] == '>') {
			i++;
			return true;
		}
		if (s[i] != ' ' || t.closing)
			return false;
		i++;
		std::string key;
		while (i < s.size() && name_char(s[i]))
			key.push_back(s[i++]);
		if (key.empty() || s.compare(i, 2, "=\"") != 0)
			return false;
		std::size_t end = s.find('"', i + 2);
		if (end == std::string::npos)
			return false;
		std::string value = s.substr(i + 2, end - i - 2);
		if (value.find('<') != std::string::npos || !plain_text(s, i + 2, end))
			return false;
		t.attributes.push_back({key, value});
		i = end + 1;
	}
}

bool safe_attribute(const std::string &key, const std::string &value)
{
	if (key.starts_with("on") || key == "src" || key == "srcset" || key == "action" || key == "style")
		return false;
	return key != "href" || value.starts_with("#");
}

}

}

bool html_parses(const std::string &text)
{
	const std::string doctype = "<!DOCTYPE html>\n";
	if (!dot::utf8(text) || !text.starts_with(doctype))
		return false;
	std::vector<std::string> open;
	std::set<std::string> ids, links;
	bool in_style = false;
	std::size_t i = doctype.size(), styles = 0;
	while (i < text.size()) {
		std::size_t next = text.find('<', i);
		if (next == std::string::npos)
			next = text.size();
		if (!in_style && !html::plain_text(text, i, next))
			return false;
		i = next;
		if (i == text.size())
			break;
		html::tag t;
		if (!html::read_tag(text, i, t))
			return false;
		if (in_style && (t.name != "style" || !t.closing))
			return false;
		if (t.name == "script")
			return false;
		for (const auto &[key, value] : t.attributes) {
			if (!html::safe_attribute(key, value))
				return false;
			if (key == "id" && !ids.insert(value).second)
				return false;
			if (key == "href")
				links.insert(value.substr(1));
		}
		if (t.closing) {
			if (open.empty() || open.back() != t.name)
				return false;
			open.pop_back();
			in_style = false;
		} else if (html::void_elements.count(t.name) == 0) {
			open.push_back(t.name);
			if (t.name == "style") {
				in_style = true;
				if (++styles > 1)
					return false;
			}
		}
	}
	if (!open.empty())
		return false;
	for (const std::string &l : links)
		if (ids.count(l) == 0)
			return false;
	return true;
}
