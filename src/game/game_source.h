// Reads a game written as text (the sample game's format, described at the
// top of sample/gullrock.game) into a database for the builder, so that
// games can be kept and edited as text rather than as code.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "builder.h"
#include "source_lines.h"
#include "token_names.h"

namespace builder {

// Where a field stands in its source. Lines and columns count from 1, a
// column in characters: a tab is one, a UTF-8 sequence one, a byte that
// is no part of one also one. A line ends in LF, CR LF or a lone CR, none
// of them part of it.
// length is the field's width in the same characters. line 0: the source
// has no such field (an item it never defined, a setting left as it was).
struct Field {
	int line = 0, column = 0, length = 0;
};

// The fields of each item, beside the item in the Database. keyword is
// the line's first field ("message", "exit"...), the item's defining line;
// last_line the last line that belongs to the item ("+", "exit", "if",
// "do" lines included).
struct WordPlace {
	Field keyword, text, number; // text: the word as written, escapes and all
};

struct TextPlace {                   // a message or a system message
	Field keyword, number, text; // text: its first line's part; line 0 for a line without one
	int last_line = 0;
};

// An exit's line, and a condition's or action's "if" or "do" line: their
// number alone, the fields read off the line by exit_fields and
// token_fields.
struct ExitPlace {
	int line = 0;
};

struct LocationPlace {
	Field keyword, number, text;
	int last_line = 0;
	std::vector<ExitPlace> exits; // one for each exit of Location::exits, in order
	Field first_exit;             // the keyword of the first, which needs no text to find
};

struct ObjectPlace {
	Field keyword, number, start, text; // start: "carried" or the location's number
	int last_line = 0;
};

struct TokenPlace { // one condition or action
	int line = 0;
};

struct EntryPlace {
	Field keyword, verb, noun;
	int last_line = 0;
	std::vector<TokenPlace> conditions, actions; // one for each code of the lists, in order
};

// Every vector is as long as the Database's own of the same name, index
// by index. An item written without a number has its number at line 0.
struct SourcePlaces {
	std::vector<WordPlace> vocabulary;
	std::vector<TextPlace> messages, system_messages;
	std::vector<LocationPlace> locations;
	std::vector<ObjectPlace> objects;
	std::vector<EntryPlace> actions, statuses;
	Field text_color, screen_color, border_color, portable; // each setting's number
	SourceLines lines;                                      // the text parsed, for the fields of exits and codes
};

struct ExitFields {
	Field keyword, word, to; // word: the word's field ("NORT", "=40"); to: the destination
};

struct TokenFields {
	Field keyword, code; // code: its name or number
	Field parameters[2]; // as many as the code takes
};

// The fields of a line that the parse read whole, from the text it read,
// which must be there still. A cursor on places.lines serves the lines of
// one walk in order.
ExitFields exit_fields(LineCursor &c, const ExitPlace &x);
TokenFields token_fields(LineCursor &c, const TokenPlace &t);

// A mistake of the source, at the character where it lies; text is the
// message alone ("unknown word 'N'"), free of control characters.
struct SourceError {
	int line, column;
	std::string text;
};

// A name that a source gives an item or a flag ("@lamp_lit", '@' kept),
// the number it stands for, and where it is defined.
struct NameDefinition {
	std::string name;
	item_kind kind;
	std::uint8_t number;
	Field at;
};

// A use of a name in place of a number: the field, the definition it
// names (an index into names, or no_definition), and whether that is of
// the kind the field takes, so that the name stands for its number.
inline constexpr std::size_t no_definition = static_cast<std::size_t>(-1);
struct NameUse {
	Field at;
	std::size_t definition;
	bool fits;
};

// What a whole source says, its mistakes included. The parse goes on past
// a faulty line, skipping the lines that belong to it, so errors holds
// every mistake once, in line order, and db and places what the other
// lines say. The database is sound for a build only when errors is empty.
struct ParsedSource {
	Database db;
	SourcePlaces places;
	std::vector<SourceError> errors;
	std::vector<NameDefinition> names; // in the order they are defined
	std::vector<NameUse> uses;         // in line order; without every_use, those that do not fit alone
};

// With let_go, the parse hands it now and then the text before the line
// it reads, which it needs no more but to quote a name or a line again:
// a source mapped from a file need not be held whole beside its database.
// A check or a build, which reports only the uses that do not fit, asks
// for no more: a long source written with names has millions.
ParsedSource parse_source(std::string_view text, void (*let_go)(std::string_view) = nullptr, bool every_use = true);

// The same for a build: malformed source throws std::runtime_error with
// one line per problem, each "NAME:LINE:COLUMN: message".
Database parse_game(std::string_view text, const std::string &name);
Database parse_game(std::istream &in, const std::string &name);
Database read_game(const std::string &path);

// The errors of a parse, one "NAME:LINE:COLUMN: message" line each.
std::string error_lines(const std::vector<SourceError> &errors, const std::string &name);

}
