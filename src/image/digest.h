// The SHA-256 of a run of bytes, which names a database's contents:
// two copies hold the same game exactly when their digests agree.
#pragma once

#include <string>
#include <string_view>

// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);
