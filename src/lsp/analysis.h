// What the server knows of a document's game: the parse, with the place of
// every field, and what each field names, in the order they stand.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../format/decode.h"
#include "../game/game_source.h"
#include "documents.h"
#include "rpc.h"

namespace lsp {

// What a field names. Items and words have numbers; a code is a row of the
// table of conditions and actions.
enum class name_kind : std::uint8_t { word, location, object, message, system_message, colour, flag, code };

struct name_use {
	builder::Field at;
	name_kind kind;
	int number;       // the item's, the word's, the colour's; for a code its row, or -1 for none
	bool declaration; // the field that defines it: a word line's, an item's number
};

struct game_index {
	builder::ParsedSource parsed;
	std::vector<name_use> uses;                             // by line and column
	std::map<std::pair<name_kind, int>, std::size_t> names; // an item's or flag's first name, in parsed.names
};

// The document a request names, and the open one; a request for another
// fails.
const std::string &uri_of(const json &params);
document &open_document(session &s, const json &params);
// The byte offset of a request's "position", and its line and character
// in characters as the parser counts them.
std::size_t offset_at(const document &d, const json &params);

// Reads the document again and sends its diagnostics.
void publish_diagnostics(const std::string &uri, document &d);

// The use that the request's position stands on, or null.
const name_use *use_at(const document &d, const json &params);

json range_of(const document &d, const builder::Field &f);
// From the item's keyword to the end of its last line.
json item_range(const document &d, const builder::Field &keyword, int last_line);

// "message 12", "word 1"...
std::string name_of(name_kind kind, int number);
// The decoded text of a stored one, inverse stretches in [ and ], at most
// limit characters (with "..." after a longer one if asked).
std::string shown_text(const builder::Bytes &stored, std::size_t limit, bool ellipsis = true);
// The first words of a text, for an outline or a list.
std::string first_words(const builder::Bytes &stored);
// A field's characters as written in the document.
std::string field_text(const document &d, const builder::Field &f);
// The text of an item, null for kinds without one or a missing item.
const builder::Bytes *item_text(const game_index &g, name_kind kind, int number);
// The name of an item or a flag ("@lamp_lit"), or empty.
std::string item_name(const game_index &g, name_kind kind, int number);
// The field that defines an item or a word's number, line 0 for none.
builder::Field defining_field(const game_index &g, name_kind kind, int number);

}
