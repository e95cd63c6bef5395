// The listing written again from a JSON document alone, by the listing's
// rules of layout, so that the tests can hold the two together.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Standard output of "morvel [-i] FILE" for the database the document
// holds, when that listing ran to its end.
std::string render_listing(const nlohmann::json &doc, bool inverse);
