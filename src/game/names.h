// Names in a source: how one is written, what it names, and the uses of
// names that wait for the whole source, as a name may be used above the
// line that defines it.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game_source.h"

namespace builder {

// A name: '@', a letter, then letters, digits, '_' or '-', at most 32
// characters after the '@'. Case counts.
bool is_name(std::string_view f);
// What a defining line takes as a name after its number: '@' and a letter.
// A text that starts so is written with its '@' as "\x40".
bool starts_name(std::string_view f);
// The message for a field that starts with '@' and is no name.
std::string malformed_name(std::string_view f);

// A name made from an item's text (characters 1 to 127, title its opening
// inverse stretch's length, 0 for none): the title's words, or else the
// first three (a leading article left out when asked), lower case, joined
// by '_'; "@FALLBACK_NUMBER" for a text with no word to make one of.
std::string made_name(std::string_view text, std::size_t title, bool drop_article, const char *fallback,
                      std::size_t number);
// The name, or the first of name_2, name_3... that taken says is free.
// With suffix, the numbers below it are known to be taken, the bare name
// too when it is past 2; it is left past the number given.
std::string unique_name(const std::string &name, const std::function<bool(const std::string &)> &taken);
std::string unique_name(const std::string &name, const std::function<bool(const std::string &)> &taken, int &suffix);

// "a message", "an object"...
std::string a_kind(item_kind kind);

// Where the number of a name goes once it is known: a byte of a list, an
// exit's destination, an object's start.
enum class name_place : std::uint8_t { list_byte, exit_to, object_start };

// A long source written with names holds one of these for each use that
// waits for the whole source, so its parts are kept small: the name and
// the code whose parameter it is lie on the use's line, in the source,
// which outlives the parse.
struct PendingName {
	const char *name;
	int line;                  // its column is counted only for a use that is told
	std::uint32_t id;          // the name's among those met
	std::uint32_t item, index; // the entry, location or object; the byte or exit
	item_kind kind;            // what the field takes
	name_place place;
	bool statuses, actions; // list_byte: the table, and which list of its entry
};

// A name's bytes, zero after them, as a key compared and hashed a word
// at a time: every use of a name is looked up.
struct NameKey {
	std::uint64_t words[5];
};

// Every name a source defines or uses, by an id given in the order they
// are met: a use looks its name up once, in open addressing, and the
// whole source's names are then found by id.
struct NameTable {
	std::string_view text; // the source after its byte order mark, where the lines of uses are found again
	std::vector<std::string_view> met;   // by id
	std::vector<NameKey> keys;           // by id
	std::vector<std::size_t> definition; // by id: its index in names, or no_definition
	// id + 1 under the high half of the name's hash, which spares most
	// comparisons of keys; 0 for none.
	std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(64);
	std::vector<NameDefinition> names;
	std::deque<PendingName> pending; // grown without a copy: a long source has millions
	bool every_use = true;           // else only the uses of a name of another kind, or of none, are recorded
};

// The id of a name, a new one for a name not met before.
std::uint32_t name_id(NameTable &t, std::string_view name);

// Defines name (a well-formed one); empty when it is new, else the
// message that says where it was defined first.
std::string define_name(NameTable &t, std::string_view name, item_kind kind, std::uint8_t number, Field at);

// Gives every pending use its number in db, with an error for each that
// names nothing or an item of another kind; records the uses (those that
// t.every_use asks for).
void resolve_names(NameTable &t, Database &db, std::vector<SourceError> &errors, std::vector<NameUse> &uses);

}
