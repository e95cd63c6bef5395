/*
 * Hashes the bytes in one pass with nettle and writes each digest byte as two digits, high half
 * first, so that 0x0f becomes "0f".
 */
#include "digest.h"

#include <nettle/sha2.h>

#include <array>
#include <cstdint>

std::string sha256_hex(std::string_view bytes)
{
	sha256_ctx ctx;
	sha256_init(&ctx);
	sha256_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t *>(bytes.data()));
	std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
	sha256_digest(&ctx, digest.size(), digest.data());
	constexpr char hex[] = "0123456789abcdef";
	std::string out;
	for (std::uint8_t b : digest) {
		out += hex[b >> 4];
		out += hex[b & 15];
	}
	return out;
}
