// The small decoding steps shared by everything that reads the tables:
// what a stored byte of a text or a word means, which row a code names,
// what an object's start byte or a colour number stands for.
#pragma once

#include <cstring>

#include "../image/image.h"
#include "codes.h"
#include "header.h"

// Every stored byte is complemented. In a text, a stored 0 is no character
// and ends the whole table; the decoded top bit marks inverse video and the
// other seven bits are the character, 0 being the text's end mark.
constexpr bool ends_table(int stored)
{
	return stored == 0;
}
constexpr bool is_inverse(int stored)
{
	return (stored ^ 255) >= 128;
}
constexpr int text_char(int stored)
{
	return (stored ^ 255) & 127;
}

// The same steps for sixteen stored bytes at once, as values of the
// compiler's vector extension, on which the operators work byte by byte in
// a few instructions. A test's lanes are all ones where it holds.
typedef std::uint8_t sixteen_bytes __attribute__((vector_size(16)));
inline sixteen_bytes sixteen_chars(sixteen_bytes stored)
{
	return ~stored & 127;
}
inline sixteen_bytes sixteen_ends(sixteen_bytes stored) // a stored 0 or an end mark
{
	return reinterpret_cast<sixteen_bytes>((stored == 0) | ((stored & 127) == 127));
}
inline sixteen_bytes sixteen_inverse(sixteen_bytes stored)
{
	return reinterpret_cast<sixteen_bytes>((stored >> 7) == 0);
}

// A test's lanes as sixteen bits, lane 0 the lowest: one instruction where
// the machine has SSE2 (every x86-64 has), else a multiplication that
// gathers the low bit of each of eight bytes into the top byte, on a
// little-endian machine (others read their texts a byte at a time).
inline std::uint32_t lane_bits(sixteen_bytes test)
{
#ifdef __SSE2__
	typedef char sixteen_chars_type __attribute__((vector_size(16)));
	return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<sixteen_chars_type>(test)));
#else
	std::uint64_t halves[2];
	std::memcpy(halves, &test, 16);
	constexpr std::uint64_t low_bits = 0x0101010101010101, gather = 0x0102040810204080;
	return static_cast<std::uint32_t>((halves[0] & low_bits) * gather >> 56 |
	                                  ((halves[1] & low_bits) * gather >> 56) << 8);
#endif
}

// Whether a test holds in any lane.
inline bool any_lane(sixteen_bytes test)
{
	return lane_bits(test) != 0;
}

// Words use all eight decoded bits.
constexpr int word_char(int stored)
{
	return stored ^ 255;
}

// read_byte with its check inline, for the loops that read a byte or two
// for each line they write; a position outside goes on to read_byte, which
// stops the run.
inline int read_byte_inline(offset_t pos)
{
	return pos >= 0 && pos < buffer_size ? buffer[pos] : read_byte(pos);
}

// The image bytes from pos on, at most count of them and none past the
// image's end, for a lister that reads a run at once. pos itself must lie
// inside: outside, the run stops as at read_byte.
inline const std::uint8_t *read_run(offset_t pos, offset_t &count)
{
	read_byte(pos);
	if (count > buffer_size - pos)
		count = buffer_size - pos;
	return buffer + pos;
}

// Word numbers and codes are followed by this in the place of the next one.
constexpr int list_end = 255;
