// Completion, from the fields before the cursor on its line: the line
// kinds first, a list's codes after "if" and "do", the game's words where
// a word stands, and the items a field names with their first words.
#include <algorithm>
#include <string_view>
#include <vector>

#include "../game/grammar.h"
#include "../game/token_names.h"
#include "../listing/listing.h"
#include "analysis.h"
#include "handlers.h"

namespace lsp {

namespace {

// The protocol's completion item kinds that the server uses.
enum item_kind {
	item_plain = 1,
	item_function = 3,
	item_variable = 6,
	item_value = 12,
	item_keyword = 14,
	item_reference = 18,
	item_enum_member = 20
};

// What a field of a line offers, by what it holds; an object's start
// offers the states' words after the locations.
struct field_offer {
	builder::field_kind field;
	name_kind names;
};

// clang-format off
constexpr field_offer field_offers[] = {
	{builder::field_word,     name_kind::word},
	{builder::field_location, name_kind::location},
	{builder::field_start,    name_kind::location},
	{builder::field_colour,   name_kind::colour},
};
// clang-format on

json item(const std::string &label, item_kind kind, const std::string &detail)
{
	json i = {{"label", label}, {"kind", kind}};
	if (!detail.empty())
		i["detail"] = detail;
	return i;
}

void add_codes(json &list, int base, int count)
{
	for (int row = base; row < base + count; row++) {
		std::string detail = Token[row].parameters == 0 ? "no parameters" : "parameters:";
		for (int p = 0; p < Token[row].parameters; p++)
			detail += std::string(" ") + param_kind_names[static_cast<int>(parameter_kind(&Token[row], p))];
		list.push_back(item(Token[row].name, item_function, detail));
	}
}

// Numbers sort as text: "007" before "010".
std::string sort_key(std::size_t number)
{
	std::string key = std::to_string(number);
	return std::string(3 - std::min<std::size_t>(3, key.size()), '0') + key;
}

void add_names(json &list, const document &d, name_kind kind)
{
	const game_index &g = *d.index;
	const builder::Database &db = g.parsed.db;
	std::size_t counts[] = {0, db.locations.size(), db.objects.size(), db.messages.size()};
	if (kind == name_kind::word) {
		for (std::size_t i = 0; i < db.vocabulary.size() && i < g.parsed.places.vocabulary.size(); i++)
			list.push_back(item(field_text(d, g.parsed.places.vocabulary[i].text), item_plain,
			                    name_of(kind, db.vocabulary[i].number)));
	} else if (kind == name_kind::colour) {
		for (int c = 0; c < 16; c++)
			list.push_back(item(std::to_string(c), item_enum_member, color_name(c)));
	} else if (kind == name_kind::location || kind == name_kind::object || kind == name_kind::message) {
		// An item by its name where it has one, else by its number; in
		// number order either way.
		for (std::size_t i = 0; i < counts[static_cast<int>(kind)]; i++) {
			const builder::Bytes *text = item_text(g, kind, static_cast<int>(i));
			std::string words = text != nullptr ? first_words(*text) : "";
			std::string detail = name_of(kind, static_cast<int>(i)) + (words.empty() ? "" : ": " + words);
			std::string given = item_name(g, kind, static_cast<int>(i));
			json one = item(given.empty() ? std::to_string(i) : given, item_reference, detail);
			one["sortText"] = sort_key(i);
			list.push_back(std::move(one));
		}
	} else if (kind == name_kind::flag) {
		for (const builder::NameDefinition &n : g.parsed.names)
			if (n.kind == builder::item_kind::flag) {
				json one = item(n.name, item_variable, name_of(kind, n.number));
				one["sortText"] = sort_key(n.number);
				list.push_back(std::move(one));
			}
	}
}

// The kind a parameter of a code names, the code as written on the line.
bool parameter_names(bool condition, std::string_view code, int p, name_kind &names)
{
	std::optional<builder::TokenCode> t = condition ? builder::condition_code(code) : builder::action_code(code);
	if (!t)
		return false;
	const token_entry *row = token_row(t->code, condition ? condition_base : action_base);
	if (row == nullptr || p >= row->parameters)
		return false;
	constexpr struct {
		param_kind kind;
		name_kind names;
		// clang-format off
	} named[] = {
		{param_kind::location, name_kind::location},
		{param_kind::object,   name_kind::object},
		{param_kind::message,  name_kind::message},
		{param_kind::flag,     name_kind::flag},
		{param_kind::colour,   name_kind::colour},
	};
	// clang-format on
	for (const auto &n : named)
		if (parameter_kind(row, p) == n.kind) {
			names = n.names;
			return true;
		}
	return false;
}

}

json completion(session &s, const json &params)
{
	const document &d = open_document(s, params);
	std::size_t at = offset_at(d, params);
	position p = position_of(d, at);
	std::string_view line = line_text(d, static_cast<std::size_t>(p.line));
	line = line.substr(0, at - d.line_starts[static_cast<std::size_t>(p.line)]);
	// The fields before the cursor; the last is the one being written
	// unless a blank follows it.
	std::vector<std::string_view> fields;
	for (std::size_t k = 0; k < line.size();) {
		std::size_t end = line.find_first_of(" \t", k);
		end = end == std::string_view::npos ? line.size() : end;
		if (end > k)
			fields.push_back(line.substr(k, end - k));
		k = end + 1;
	}
	int field =
		static_cast<int>(fields.size()) - ((line.empty() || line.back() == ' ' || line.back() == '\t') ? 0 : 1);
	json list = json::array();
	for (int f = 0; f < field; f++)
		if (fields[static_cast<std::size_t>(f)].starts_with("#"))
			return list;
	if (field == 0) {
		for (const builder::line_kind &k : builder::line_kinds)
			list.push_back(item(std::string(k.keyword), item_keyword, ""));
		return list;
	}
	const builder::line_kind *kind = builder::find_line_kind(fields[0]);
	if (kind == nullptr)
		return list;
	builder::field_kind first = kind->fields[0];
	if (first == builder::field_condition || first == builder::field_action) {
		bool condition = first == builder::field_condition;
		name_kind names;
		if (field == 1)
			add_codes(list, condition ? condition_base : action_base,
			          condition ? action_base - condition_base : token_rows - action_base);
		else if (parameter_names(condition, fields[1], field - 2, names))
			add_names(list, d, names);
		return list;
	}
	if (field > static_cast<int>(std::size(kind->fields)))
		return list;
	builder::field_kind here = kind->fields[field - 1];
	for (const field_offer &o : field_offers)
		if (o.field == here)
			add_names(list, d, o.names);
	if (here == builder::field_start)
		for (const start_row &s : start_states)
			list.push_back(item(s.word, item_keyword, ""));
	return list;
}

}
