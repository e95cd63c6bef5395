// Renaming a name or a word: every field that writes it changes at once.
// A keyword, a number, a code's name, and a new name that is malformed or
// already taken are refused with a message the editor shows.
#include <string_view>

#include "../game/names.h"
#include "analysis.h"
#include "handlers.h"

namespace lsp {

namespace {

using builder::Field;

[[noreturn]] void refuse(const std::string &why)
{
	throw rpc_error{request_failed, why};
}

// What a rename changes: the fields that write it, and what it is now.
struct renamed {
	std::string now;
	std::vector<Field> fields;
	bool word;
};

// The definition of the name written at a field, or null.
const builder::NameDefinition *name_written(const game_index &g, const std::string &text)
{
	for (const builder::NameDefinition &n : g.parsed.names)
		if (n.name == text)
			return &n;
	return nullptr;
}

renamed what_renames(const document &d, const json &params)
{
	const game_index &g = *d.index;
	const name_use *u = use_at(d, params);
	if (u == nullptr)
		refuse("only a name or a word can be renamed");
	std::string text = field_text(d, u->at);
	if (const builder::NameDefinition *n = name_written(g, text)) {
		renamed r{text, {n->at}, false};
		std::size_t index = static_cast<std::size_t>(n - g.parsed.names.data());
		for (const builder::NameUse &use : g.parsed.uses)
			if (use.definition == index)
				r.fields.push_back(use.at);
		return r;
	}
	if (u->kind == name_kind::code)
		refuse("'" + text + "' is the name of a code, which the game language fixes");
	if (u->kind != name_kind::word || text.empty() || text[0] == '=' || (text[0] >= '0' && text[0] <= '9'))
		refuse("a number cannot be renamed: give its item a name (@NAME) and rename that");
	// Every field that writes the word's text, word lines and uses alike.
	renamed r{text, {}, true};
	for (const name_use &other : g.uses)
		if (other.kind == name_kind::word && field_text(d, other.at) == text)
			r.fields.push_back(other.at);
	return r;
}

bool plain_word(std::string_view w)
{
	if (w.empty() || w.size() > 4 || w[0] == '=' || w[0] == '#' || w[0] == '+')
		return false;
	for (char c : w)
		if (c <= ' ' || c > '~' || c == '\\')
			return false;
	return true;
}

}

json prepare_rename(session &s, const json &params)
{
	const document &d = open_document(s, params);
	renamed r = what_renames(d, params);
	const name_use *u = use_at(d, params);
	return {{"range", range_of(d, u->at)}, {"placeholder", r.now}};
}

json rename(session &s, const json &params)
{
	const document &d = open_document(s, params);
	const game_index &g = *d.index;
	renamed r = what_renames(d, params);
	std::string wanted = params.at("newName").get<std::string>();
	if (!r.word) {
		if (!builder::is_name(wanted))
			refuse(builder::malformed_name(wanted));
		if (const builder::NameDefinition *n = name_written(g, wanted); n != nullptr && wanted != r.now)
			refuse("'" + wanted + "' is already defined at line " + std::to_string(n->at.line));
	} else {
		if (!plain_word(wanted))
			refuse("'" + wanted + "' is no word: one to four printable characters, no blank or backslash");
		for (std::size_t i = 0; i < g.parsed.places.vocabulary.size(); i++)
			if (field_text(d, g.parsed.places.vocabulary[i].text) == wanted && wanted != r.now)
				refuse("'" + wanted + "' is already word " +
				       std::to_string(g.parsed.db.vocabulary[i].number) + " (line " +
				       std::to_string(g.parsed.places.vocabulary[i].keyword.line) + ")");
	}
	json edits = json::array();
	for (const Field &f : r.fields)
		edits.push_back({{"range", range_of(d, f)}, {"newText", wanted}});
	return {{"changes", {{uri_of(params), edits}}}};
}

}
