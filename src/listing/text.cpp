// The four text tables: a count, a table of pointers, and complemented
// texts whose top bit marks inverse video.
#include <bit>
#include <cstring>

#include "../format/decode.h"
#include "../writer/output.h"
#include "listing.h"

// Each text is decoded a stretch at a time, up to its wrap or its end, and
// each stretch goes out whole: its characters, a bracket before a change of
// video with "-i", and the newline of the wrap.
constexpr offset_t longest_stretch = 128;

namespace {

// Whether a stored byte needs more than writing its character: the end
// mark, a stored 0 and, with "-i", a change of video, which is a top bit
// of 0 in normal video and of 1 in inverse video. A video of 2 meets no top
// bit: without "-i" a change of video is not shown.
bool stops_at(int s, int video)
{
	return ends_table(s) || text_char(s) == 0 || s >> 7 == video;
}

// Writes the characters of the bytes to shown up to the first byte that
// needs more than that, and returns how many it wrote: sixteen at a time,
// then one at a time for the last few. Sixteen are written whole; the
// bytes from a stop on are written over or left out.
offset_t decode_plain(const std::uint8_t *bytes, offset_t count, bool inverse, char *shown)
{
	std::uint8_t video = inverse_video ? inverse : 2;
	offset_t k = 0;
	for (sixteen_bytes s; k + 16 <= count; k += 16) {
		std::memcpy(&s, bytes + k, 16);
		sixteen_bytes c = sixteen_chars(s);
		std::memcpy(shown + k, &c, 16);
		sixteen_bytes stops = sixteen_ends(s) | reinterpret_cast<sixteen_bytes>((s >> 7) == video);
		std::uint64_t halves[2];
		std::memcpy(halves, &stops, 16);
		if ((halves[0] | halves[1]) == 0)
			continue;
		// A stop's lanes are all ones; the first byte is the lowest.
		if constexpr (std::endian::native == std::endian::little)
			return k +
			       (halves[0] != 0 ? std::countr_zero(halves[0]) : 64 + std::countr_zero(halves[1])) / 8;
		break;
	}
	for (; k < count && !stops_at(bytes[k], video); k++)
		shown[k] = static_cast<char>(text_char(bytes[k]));
	return k;
}

}

// A stored 0 is no character at all: it ends the whole table at once.
void print_text(int pointer_pos, int count_pos, const char *label)
{
	int n = read_byte(count_pos);
	for (int i = 0; i < n; i++) {
		out_str(label);
		out_char(' ');
		out_num(i);
		out_char('\n');
		offset_t table = read_word(pointer_pos) - offset_data;
		offset_t t = read_word(table + 2 * i) - offset_data;
		int column = 0;
		bool inverse = false;
		for (bool ended = false; !ended;) {
			offset_t count =
				screen_width - column < longest_stretch ? screen_width - column : longest_stretch;
			// Fewer bytes at the image's end: the next stretch's read stops the run.
			const std::uint8_t *bytes = read_run(t, count);
			char *shown = out_space(2 * longest_stretch + 1);
			std::size_t length = 0;
			offset_t k = 0;
			while (k < count) {
				offset_t plain = decode_plain(bytes + k, count - k, inverse, shown + length);
				k += plain;
				length += static_cast<std::size_t>(plain);
				if (k == count)
					break;
				int s = bytes[k];
				if (ends_table(s)) {
					out_commit(length);
					return;
				}
				bool marked = is_inverse(s);
				if (inverse_video && marked != inverse) {
					shown[length++] = marked ? '[' : ']';
					inverse = marked;
				}
				int c = text_char(s);
				if (c == 0) {
					ended = true;
					break;
				}
				shown[length++] = static_cast<char>(c);
				k++;
			}
			t += k;
			column += static_cast<int>(k);
			if (column == screen_width) {
				shown[length++] = '\n';
				column = 0;
			}
			out_commit(length);
		}
		out_str("\n\n");
	}
}
