// The outline: each table of the game a section, its items inside, each
// named by its number and first words.
#include "analysis.h"
#include "handlers.h"

namespace lsp {

namespace {

using builder::Field;

// The protocol's symbol kinds that the outline uses.
enum symbol_kind {
	sym_namespace = 3,
	sym_function = 12,
	sym_variable = 13,
	sym_constant = 14,
	sym_string = 15,
	sym_object = 19
};

// The protocol wants the selection range to lie inside the full range, so callers pass a field of
// the item itself as the selection.
json symbol(const std::string &name, symbol_kind kind, const json &range, const json &selection)
{
	return {{"name", name}, {"kind", kind}, {"range", range}, {"selectionRange", selection}};
}

// "message 3" with "You fall" gives "message 3: You fall"; with no words the name stands alone,
// without a colon.
std::string titled(const std::string &name, const std::string &words)
{
	return words.empty() ? name : name + ": " + words;
}

// A section from its first item to its last; none for an empty table.
void add_section(json &sections, const char *name, json items)
{
	// front() and back() below need at least one item.
	if (items.empty())
		return;
	// The ends come from the first and last items in array order; nothing here sorts or compares
	// them, so callers add items in table order.
	json range = {{"start", items.front()["range"]["start"]}, {"end", items.back()["range"]["end"]}};
	json s = symbol(name, sym_namespace, range, items.front()["selectionRange"]);
	// The range and selection were copied out above, so items can be moved from only here.
	s["children"] = std::move(items);
	sections.push_back(std::move(s));
}

template <class Place>
void add_text_items(json &items, const document &d, const std::vector<Place> &places, name_kind kind, symbol_kind sk)
{
	const game_index &g = *d.index;
	for (std::size_t i = 0; i < places.size(); i++) {
		// A keyword line of 0 marks an entry with no place in the source. It is skipped but still
		// counted: if entry 1 has none, the outline shows 0 and 2.
		if (places[i].keyword.line == 0)
			continue;
		const builder::Bytes *text = item_text(g, kind, static_cast<int>(i));
		std::string given = item_name(g, kind, static_cast<int>(i));
		std::string name = titled(name_of(kind, static_cast<int>(i)) + (given.empty() ? "" : " " + given),
		                          text != nullptr ? first_words(*text) : "");
		// The field that names it: its number, or else its name.
		Field named = places[i].number;
		// The names map holds an index into parsed.names, looked up only once item_name has found
		// a name.
		if (named.line == 0 && !given.empty())
			named = g.parsed.names[g.names.at({kind, static_cast<int>(i)})].at;
		// With neither number nor name, the keyword serves; its line was checked above to be
		// nonzero.
		if (named.line == 0)
			named = places[i].keyword;
		items.push_back(
			symbol(name, sk, item_range(d, places[i].keyword, places[i].last_line), range_of(d, named)));
	}
}

// Entries are numbered by table index from 0: kind "action", index 2, verb GET and noun LAMP give
// "action 2: GET LAMP".
void add_entries(json &items, const document &d, const std::vector<builder::EntryPlace> &places, const char *kind)
{
	for (std::size_t i = 0; i < places.size(); i++) {
		const builder::EntryPlace &p = places[i];
		if (p.keyword.line == 0)
			continue;
		std::string name = std::string(kind) + " " + std::to_string(i) + ": " + field_text(d, p.verb) + " " +
		                   field_text(d, p.noun);
		items.push_back(
			symbol(name, sym_function, item_range(d, p.keyword, p.last_line), range_of(d, p.keyword)));
	}
}

}

json document_symbols(session &s, const json &params)
{
	const document &d = open_document(s, params);
	const builder::ParsedSource &parsed = d.index->parsed;
	const builder::SourcePlaces &p = parsed.places;
	json sections = json::array(), items = json::array();
	// Places and words are parallel arrays read by the same index, so the loop stops at the
	// shorter. The number shown is the word's own, not i.
	for (std::size_t i = 0; i < p.vocabulary.size() && i < parsed.db.vocabulary.size(); i++) {
		const builder::WordPlace &w = p.vocabulary[i];
		if (w.keyword.line > 0)
			items.push_back(symbol(
				name_of(name_kind::word, parsed.db.vocabulary[i].number) + ": " + field_text(d, w.text),
				sym_constant, item_range(d, w.keyword, w.keyword.line), range_of(d, w.text)));
	}
	add_section(sections, "vocabulary", std::move(items));
	// The call before moved items away; the assignment makes it an empty array again before the
	// function fills it through the reference.
	add_text_items(items = json::array(), d, p.messages, name_kind::message, sym_string);
	add_section(sections, "messages", std::move(items));
	add_text_items(items = json::array(), d, p.locations, name_kind::location, sym_object);
	add_section(sections, "locations", std::move(items));
	add_text_items(items = json::array(), d, p.objects, name_kind::object, sym_variable);
	add_section(sections, "objects", std::move(items));
	add_entries(items = json::array(), d, p.actions, "action");
	add_section(sections, "action table", std::move(items));
	add_entries(items = json::array(), d, p.statuses, "status");
	add_section(sections, "status table", std::move(items));
	add_text_items(items = json::array(), d, p.system_messages, name_kind::system_message, sym_string);
	add_section(sections, "system messages", std::move(items));
	return sections;
}

}
