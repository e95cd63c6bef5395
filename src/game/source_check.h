// The checker on a game source: the database check's judgements on the
// database a source describes, each at the field a person edits, with the
// source's own mistakes among them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../judge/refs.h"
#include "game_source.h"

struct source_finding {
	int line, column; // from 1, in characters, as builder::Field counts them
	bool error;       // a mistake of the source, which stops a build; else a
			  // reference that names nothing, which a build warns of
	std::string text; // the message alone, free of control characters
};

// What a source's database holds, as the judgements of refs.h count it:
// its items, and its words with the text of the first of each number.
game_counts counts_of(const builder::Database &db);

// Every mistake and finding of a parsed source, in line order and by
// column within a line. A finding lies at the field that names nothing:
// an exit's word or destination, an object's start, an entry's verb or
// noun, a code or its parameter, a setting's number, and the keyword of a
// location that nothing leads to. With sizes, a source without mistakes
// whose database, laid out afresh, passes the game addresses of either
// variant has one more at the first item that no longer fits, once for
// each variant.
std::vector<source_finding> check_source(const builder::ParsedSource &parsed, bool sizes = true);

// morvel --check on a file that holds a source: one "NAME:LINE:COLUMN: TEXT"
// line each on standard output; returns 1 when there is any. let_go as
// parse_source takes it.
int check_source_text(std::string_view text, const char *name, void (*let_go)(std::string_view) = nullptr);

// A source for a build: its mistakes, if it has any, end the run with
// status 1, one "NAME:LINE:COLUMN: TEXT" line each on standard error;
// otherwise its findings go there as "NAME:LINE:COLUMN: warning: TEXT".
// let_go as parse_source takes it.
builder::ParsedSource source_for_build(std::string_view text, const char *name,
                                       void (*let_go)(std::string_view) = nullptr);
