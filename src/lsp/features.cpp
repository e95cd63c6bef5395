// The requests about a game's names: hover, definition, references,
// the outline and completion, all answered from the document's index.
#include <algorithm>

#include "../game/source_check.h"
#include "../game/token_names.h"
#include "../judge/refs.h"
#include "../listing/listing.h"
#include "analysis.h"
#include "handlers.h"

namespace lsp {

namespace {

using builder::Field;

constexpr std::size_t hover_chars = 200;

// The words that carry a number, as written.
std::string synonyms(const game_index &g, int number)
{
	std::string all;
	for (const builder::Word &w : g.parsed.db.vocabulary)
		if (w.number == number)
			all += (all.empty() ? "" : ", ") + word_field(w.text);
	return all;
}

// One line about what a use names: its kind, number and text, or what is
// wrong with it.
std::string describe(const game_index &g, name_kind kind, int number, std::size_t limit)
{
	std::string name = name_of(kind, number);
	if (std::string given = item_name(g, kind, number); !given.empty())
		name += " " + given;
	game_counts counts = counts_of(g.parsed.db);
	switch (kind) {
	case name_kind::word: {
		std::string fault = word_fault(number, counts);
		return fault.empty() ? name + ": " + synonyms(g, number) : fault;
	}
	case name_kind::colour: {
		const char *colour = color_name(number);
		return colour != nullptr ? name + ": " + colour : reference_fault(param_kind::colour, number, counts);
	}
	case name_kind::flag:
		return name;
	case name_kind::code:
		return number >= 0 ? Token[number].name : "a code that names nothing";
	default:
		break;
	}
	const builder::Bytes *text = item_text(g, kind, number);
	if (text == nullptr) {
		if (kind == name_kind::system_message)
			return name + " does not exist";
		constexpr param_kind kinds[] = {param_kind::number, param_kind::location, param_kind::object,
		                                param_kind::message};
		return reference_fault(kinds[static_cast<int>(kind)], number, counts);
	}
	return name + ": " + (text->size() > 1 ? shown_text(*text, limit) : "(no text)");
}

// A code's row, its parameters' kinds, and what each of this line's
// parameters names.
std::string describe_code(const document &d, const name_use &u)
{
	const game_index &g = *d.index;
	if (u.number < 0)
		return "this code names no condition or action";
	const token_entry &row = Token[u.number];
	bool condition = u.number < action_base;
	// Built by appending, which g++ 12 takes without a false -Wrestrict.
	std::string text = condition ? "condition " : "action ";
	text += std::to_string(u.number - (condition ? condition_base : action_base));
	text += ": ";
	text += row.name;
	for (int p = 0; p < row.parameters; p++)
		text += std::string(" ") + param_kind_names[static_cast<int>(parameter_kind(&row, p))];
	for (const name_use &other : g.uses)
		if (other.at.line == u.at.line && other.at.column > u.at.column) {
			text += '\n';
			text += describe(g, other.kind, other.number, hover_chars);
		}
	return text;
}

json location_of(const std::string &uri, const document &d, const Field &f)
{
	return {{"uri", uri}, {"range", range_of(d, f)}};
}

// A word's definition is the word line of the text written, any synonym;
// written by its number, the number's first word line.
Field word_definition(const document &d, const name_use &u)
{
	const game_index &g = *d.index;
	std::string written = field_text(d, u.at);
	const auto &places = g.parsed.places.vocabulary;
	for (std::size_t i = 0; i < places.size() && i < g.parsed.db.vocabulary.size(); i++)
		if (g.parsed.db.vocabulary[i].number == u.number && field_text(d, places[i].text) == written)
			return places[i].keyword;
	return defining_field(g, name_kind::word, u.number);
}

}

json hover(session &s, const json &params)
{
	const document &d = open_document(s, params);
	const name_use *u = use_at(d, params);
	if (u == nullptr)
		return nullptr;
	std::string text =
		u->kind == name_kind::code ? describe_code(d, *u) : describe(*d.index, u->kind, u->number, hover_chars);
	return {{"contents", {{"kind", "plaintext"}, {"value", text}}}, {"range", range_of(d, u->at)}};
}

json definition(session &s, const json &params)
{
	const document &d = open_document(s, params);
	const name_use *u = use_at(d, params);
	if (u == nullptr)
		return nullptr;
	Field f = u->kind == name_kind::word ? word_definition(d, *u) : defining_field(*d.index, u->kind, u->number);
	return f.line > 0 ? location_of(uri_of(params), d, f) : json(nullptr);
}

// Every field that names the same, declarations when asked (one a line:
// a word line declares its word twice, by text and number).
json references(session &s, const json &params)
{
	const document &d = open_document(s, params);
	const name_use *u = use_at(d, params);
	json list = json::array();
	if (u == nullptr)
		return list;
	bool declarations = params.contains("context") && params["context"].value("includeDeclaration", false);
	int declared_line = 0;
	const std::string &uri = uri_of(params);
	for (const name_use &other : d.index->uses) {
		if (other.kind != u->kind || other.number != u->number)
			continue;
		if (other.declaration && (!declarations || other.at.line == declared_line))
			continue;
		if (other.declaration)
			declared_line = other.at.line;
		list.push_back(location_of(uri, d, other.at));
	}
	return list;
}

json capabilities()
{
	constexpr int incremental = 2;
	return {
		{"textDocumentSync", {{"openClose", true}, {"change", incremental}}},
		{"hoverProvider", true},
		{"definitionProvider", true},
		{"referencesProvider", true},
		{"documentSymbolProvider", true},
		{"completionProvider", {{"triggerCharacters", json::array({" ", "@"})}}},
		{"renameProvider", {{"prepareProvider", true}}},
		{"foldingRangeProvider", true},
		{"inlayHintProvider", true},
		{"codeActionProvider", {{"codeActionKinds", json::array({"quickfix"})}}},
	};
}

}
