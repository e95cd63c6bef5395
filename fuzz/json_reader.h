// The fuzzer's readers of JSON: the export's document and the language
// server's framed messages.
#pragma once

#include <string>

bool json_parses(const std::string &text);
// Nothing but messages framed by "Content-Length", each a JSON-RPC 2.0 one.
bool frames_parse(const std::string &out);
