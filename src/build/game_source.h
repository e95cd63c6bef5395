// Reads a game written as text (the sample game's format, described at the
// top of sample/gullrock.game) into a database for the builder, so that
// games can be kept and edited as text rather than as code.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "builder.h"

namespace builder {

// Malformed source throws std::runtime_error with one line per problem,
// each "NAME:LINE:COLUMN: message".
Database parse_game(std::string_view text, const std::string &name);
Database parse_game(std::istream &in, const std::string &name);
Database read_game(const std::string &path);

}
