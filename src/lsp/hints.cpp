// Inlay hints and code actions. A hint follows each number or name that
// refers to an item, with the item's first words, and each item defined
// without a number, with its number. An action creates a missing message,
// location or object at the end of its kind, or writes a numeric
// reference to a named item by its name.
#include <algorithm>
#include <charconv>
#include <string_view>

#include "../format/decode.h"
#include "../game/names.h"
#include "analysis.h"
#include "handlers.h"

namespace lsp {

namespace {

using builder::Field;

constexpr int hint_type = 1;

json hint(const document &d, const Field &after, const std::string &label)
{
	json r = range_of(d, after);
	return {{"position", r["end"]}, {"label", label}, {"kind", hint_type}, {"paddingLeft", true}};
}

bool refers_to_item(name_kind kind)
{
	return kind == name_kind::message || kind == name_kind::location || kind == name_kind::object ||
	       kind == name_kind::system_message;
}

// The lines (from 1) a request's range covers.
void lines_of(const json &params, int &first, int &last)
{
	first = params.at("range").at("start").at("line").get<int>() + 1;
	last = params.at("range").at("end").at("line").get<int>() + 1;
}

// The kinds a missing item can be created for, as the checker names them,
// and the start a new line of the kind takes: a new object is not created.
struct missing_kind {
	const char *what;
	name_kind kind;
	int start; // -1: none
};

// clang-format off
constexpr missing_kind missing_kinds[] = {
	{"message",  name_kind::message,  -1},
	{"location", name_kind::location, -1},
	{"object",   name_kind::object,   252},
};
// clang-format on

// The last line of the last item of a kind, 0 for none.
int last_line_of(const game_index &g, name_kind kind, std::size_t &count)
{
	const builder::SourcePlaces &p = g.parsed.places;
	auto last = [&count](const auto &places) {
		count = places.size();
		for (std::size_t i = places.size(); i > 0; i--)
			if (places[i - 1].keyword.line > 0)
				return std::max(places[i - 1].last_line, places[i - 1].keyword.line);
		return 0;
	};
	if (kind == name_kind::message)
		return last(p.messages);
	if (kind == name_kind::location)
		return last(p.locations);
	return last(p.objects);
}

json edit_of(const std::string &uri, json edits)
{
	return {{"changes", {{uri, std::move(edits)}}}};
}

json action(const std::string &title, json edit)
{
	return {{"title", title}, {"kind", "quickfix"}, {"edit", std::move(edit)}};
}

// The N of the first "WHAT N does not exist" in a finding, or -1.
long missing_number(std::string_view finding, std::string_view what)
{
	constexpr std::string_view tail = " does not exist";
	for (std::size_t at = finding.find(what); at != std::string_view::npos; at = finding.find(what, at + 1)) {
		std::size_t digits = at + what.size() + 1, end = digits;
		if (digits > finding.size() || finding[digits - 1] != ' ')
			continue;
		while (end < finding.size() && end - digits < 9 && finding[end] >= '0' && finding[end] <= '9')
			end++;
		long n = 0;
		if (end > digits && finding.substr(end, tail.size()) == tail &&
		    std::from_chars(finding.data() + digits, finding.data() + end, n).ec == std::errc())
			return n;
	}
	return -1;
}

// "message 42 does not exist": the items up to 42 added after the last of
// the kind, the new ones empty.
void create_missing(json &actions, const document &d, const std::string &uri, const std::string &finding)
{
	for (const missing_kind &k : missing_kinds) {
		long number = missing_number(finding, k.what);
		if (number < 0)
			continue;
		std::size_t count = 0, wanted = static_cast<std::size_t>(number);
		int after = last_line_of(*d.index, k.kind, count);
		if (wanted < count || wanted > 254)
			return;
		std::string lines, fields = k.start >= 0 ? std::string(" ") + start_word(k.start) : "";
		for (std::size_t n = count; n <= wanted; n++)
			lines += std::string("\n") + k.what + " " + std::to_string(n) + fields;
		std::size_t line = after > 0 ? static_cast<std::size_t>(after - 1) : d.line_starts.size() - 1;
		json end = {{"line", line}, {"character", units(d, line_text(d, line))}};
		if (after == 0)
			lines = lines.substr(1) + "\n";
		json change = {{"range", {{"start", end}, {"end", end}}}, {"newText", lines}};
		actions.push_back(action("Create " + std::string(k.what) + " " + std::to_string(number) +
		                                 " at the end of the " + k.what + "s",
		                         edit_of(uri, json::array({change}))));
		return;
	}
}

// The kinds of item a made name is given, with what names them.
struct nameable {
	name_kind kind;
	builder::item_kind item;
	const char *fallback;
	bool article;
};

// clang-format off
constexpr nameable nameables[] = {
	{name_kind::message,        builder::item_kind::message,  "message",  false},
	{name_kind::location,       builder::item_kind::location, "location", false},
	{name_kind::object,         builder::item_kind::object,   "object",   true},
	{name_kind::system_message, builder::item_kind::system,   "system",   false},
};
// clang-format on

// An item without a name whose number stands in the range: its made
// name after its number, and every reference by number written by it.
void give_name(json &actions, const document &d, const std::string &uri, const name_use &u)
{
	const game_index &g = *d.index;
	for (const nameable &k : nameables) {
		if (k.kind != u.kind || !item_name(g, u.kind, u.number).empty())
			continue;
		const builder::Bytes *stored = item_text(g, u.kind, u.number);
		std::string text;
		std::size_t title = 0;
		for (std::size_t i = 0; stored != nullptr && i + 1 < stored->size(); i++) {
			text.push_back(static_cast<char>(text_char((*stored)[i])));
			if (is_inverse((*stored)[i]) && title == i)
				title = i + 1;
		}
		std::string made =
			builder::made_name(text, title, k.article, k.fallback, static_cast<std::size_t>(u.number));
		made = builder::unique_name(made, [&g](const std::string &n) {
			for (const builder::NameDefinition &defined : g.parsed.names)
				if (defined.name == n)
					return true;
			return false;
		});
		json r = range_of(d, u.at);
		json edits =
			json::array({{{"range", {{"start", r["end"]}, {"end", r["end"]}}}, {"newText", " " + made}}});
		for (const name_use &other : g.uses)
			if (!other.declaration && other.kind == u.kind && other.number == u.number)
				edits.push_back({{"range", range_of(d, other.at)}, {"newText", made}});
		actions.push_back(
			action("Name " + name_of(u.kind, u.number) + " " + made, edit_of(uri, std::move(edits))));
	}
}

}

json inlay_hints(session &s, const json &params)
{
	const document &d = open_document(s, params);
	const game_index &g = *d.index;
	int first, last;
	lines_of(params, first, last);
	json hints = json::array();
	for (const name_use &u : g.uses) {
		if (u.at.line < first || u.at.line > last || u.declaration || !refers_to_item(u.kind))
			continue;
		const builder::Bytes *text = item_text(g, u.kind, u.number);
		if (text != nullptr && text->size() > 1)
			hints.push_back(hint(d, u.at, first_words(*text)));
	}
	// An item defined by its name alone: its number after the name.
	for (const builder::NameDefinition &n : g.parsed.names)
		if (n.at.line >= first && n.at.line <= last && n.kind != builder::item_kind::flag) {
			const builder::SourcePlaces &p = g.parsed.places;
			const std::size_t k = n.number;
			const Field *number = n.kind == builder::item_kind::message    ? &p.messages[k].number
			                      : n.kind == builder::item_kind::location ? &p.locations[k].number
			                      : n.kind == builder::item_kind::object   ? &p.objects[k].number
			                                                               : &p.system_messages[k].number;
			if (number->line == 0)
				hints.push_back(hint(d, n.at, std::to_string(n.number)));
		}
	std::sort(hints.begin(), hints.end(), [](const json &a, const json &b) {
		return std::pair(a["position"]["line"].get<int>(), a["position"]["character"].get<int>()) <
		       std::pair(b["position"]["line"].get<int>(), b["position"]["character"].get<int>());
	});
	return hints;
}

json code_actions(session &s, const json &params)
{
	const document &d = open_document(s, params);
	const game_index &g = *d.index;
	const std::string &uri = uri_of(params);
	json actions = json::array();
	if (params.contains("context") && params["context"].contains("diagnostics"))
		for (const json &diagnostic : params["context"]["diagnostics"])
			if (diagnostic.contains("message") && diagnostic["message"].is_string())
				create_missing(actions, d, uri, diagnostic["message"].get<std::string>());
	int first, last;
	lines_of(params, first, last);
	for (const name_use &u : g.uses) {
		if (u.at.line < first || u.at.line > last)
			continue;
		if (u.declaration) {
			if (!field_text(d, u.at).starts_with('@'))
				give_name(actions, d, uri, u);
			continue;
		}
		std::string written = field_text(d, u.at), name = item_name(g, u.kind, u.number);
		if (name.empty() || written.empty() || written[0] < '0' || written[0] > '9')
			continue;
		json change = {{"range", range_of(d, u.at)}, {"newText", name}};
		actions.push_back(action("Write " + name + " for " + name_of(u.kind, u.number),
		                         edit_of(uri, json::array({change}))));
	}
	return actions;
}

}
