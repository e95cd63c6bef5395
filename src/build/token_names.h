// Conditions and actions by name, for code that writes entries as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace builder {

struct TokenCode {
	std::uint8_t code;
	int parameters;
};

// Condition codes run from 0 to 15, action codes from 0 to 32.
std::optional<TokenCode> condition_code(std::string_view name);
std::optional<TokenCode> action_code(std::string_view name);

}
