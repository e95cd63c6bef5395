// The fuzzer's reader of the markup the page writes.
#pragma once

#include <string>

bool html_parses(const std::string &text);
