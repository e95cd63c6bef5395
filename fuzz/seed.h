// The fuzzer's input: one byte of options, then the database image, which
// the harness wraps in the chosen variant's EDT file. With the raw bit the
// rest is the whole file instead, for the faults of identification and
// loading. The tests write every database they list in this form when
// MORVEL_SEED_DIR names a folder, which makes the fuzzer's seed corpus.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../src/game/builder.h"

namespace seed {

using builder::operator+;

inline constexpr std::uint8_t edt40_bit = 1; // the 40-column variant, else the 80-column one
inline constexpr std::uint8_t inverse_bit =
	2; // listed with "-i"; a map drawn with a compass of its own; a source with "--salvage"
inline constexpr std::uint8_t raw_bit = 4; // the rest is the whole file
// Bits 3 to 5 choose the view, one of eight: 0 the listing, then the
// views by option (fuzz/harness.cpp has their table).
inline constexpr int view_shift = 3;
inline constexpr int view_count = 8;
inline constexpr std::uint8_t json_bit = 1 << view_shift;   // exported with "--json" instead of listed
inline constexpr std::uint8_t map_bit = 2 << view_shift;    // drawn with "--map" (with json_bit: listed)
inline constexpr std::uint8_t check_view = 5 << view_shift; // checked with "--check"
inline constexpr std::uint8_t html_view = 6 << view_shift;  // written as a page with "--html"
// The file comes through a pipe, and the run must end exactly as it does
// on the same bytes as a regular file.
inline constexpr std::uint8_t piped_bit = 1 << 6;
inline constexpr std::uint8_t source_view = 4 << view_shift; // written with "--source", then built back onto itself
// With every view bit set the rest is no database but a game's source,
// for the parser on its own.
inline constexpr std::uint8_t parser_view = 7 << view_shift;
// With the top bit alone the rest is what a client sends the language
// server, from its first header on; with the top bit and the lowest, the
// rest is a document that the harness opens and asks about.
inline constexpr std::uint8_t lsp_bit = 1 << 7;
inline constexpr std::uint8_t lsp_document = lsp_bit | 1;

// The options are inverse_bit and a view; the variant's bits are
// added here.
inline builder::Bytes encode(const builder::Bytes &image, const builder::Variant &v, std::uint8_t options)
{
	bool known = v.header_at == builder::edt80.header_at || v.header_at == builder::edt40.header_at;
	if (!known)
		return builder::Bytes{static_cast<std::uint8_t>(options | raw_bit)} + builder::edt_file(image, v);
	if (v.header_at == builder::edt40.header_at)
		options |= edt40_bit;
	return builder::Bytes{options} + image;
}

// Named by content, so that databases listed by several tests merge.
inline void keep_bytes(const builder::Bytes &bytes)
{
	const char *dir = std::getenv("MORVEL_SEED_DIR");
	if (dir == nullptr || *dir == '\0')
		return;
	std::uint64_t hash = 14695981039346656037u;
	for (std::uint8_t b : bytes)
		hash = (hash ^ b) * 1099511628211u;
	char name[32];
	std::snprintf(name, sizeof name, "/seed-%016llx", static_cast<unsigned long long>(hash));
	builder::write_file(dir + std::string(name), bytes);
}

inline void keep_if_asked(const builder::Bytes &image, const builder::Variant &v, std::uint8_t options)
{
	if (const char *dir = std::getenv("MORVEL_SEED_DIR"); dir != nullptr && *dir != '\0')
		keep_bytes(encode(image, v, options));
}

inline void keep_source_if_asked(const std::string &source)
{
	keep_bytes(builder::Bytes{parser_view} + builder::Bytes(source.begin(), source.end()));
}

}
