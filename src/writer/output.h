// The one place that writes the listing to standard output. The bytes
// gather in a large buffer that goes out in few big writes: when it is
// full, at out_drain and at out_finish. The short calls are inline, as
// putc is, since listers make one for each field of a line.
#pragma once

#include <cstddef>
#include <cstring>

struct out_buffer {
	char bytes[1 << 18]; // few enough writes that their calls cost little
	std::size_t used;
	// How far the inline calls may fill it: the whole buffer once it is
	// known that the bytes need no visible form (not a terminal), else 0.
	std::size_t limit;
};
extern out_buffer out_pending;

// Every call that takes the long way: a full buffer, a terminal, the start.
void out_slowly(const char *bytes, std::size_t count);

inline void out_run(const char *bytes, std::size_t count)
{
	out_buffer &b = out_pending;
	if (b.used + count <= b.limit) {
		std::memcpy(b.bytes + b.used, bytes, count);
		b.used += count;
	} else {
		out_slowly(bytes, count);
	}
}

// Room for at most out_space_limit bytes that a lister writes itself and
// then hands over with out_commit: a text decodes straight into the
// buffer, without a copy on the way.
constexpr std::size_t out_space_limit = 4096;
char *out_make_space(std::size_t count);
void out_commit_visible(std::size_t count);

inline char *out_space(std::size_t count)
{
	out_buffer &b = out_pending;
	if (b.used + count <= b.limit)
		return b.bytes + b.used;
	return out_make_space(count);
}

inline void out_commit(std::size_t count)
{
	if (out_pending.limit != 0)
		out_pending.used += count;
	else
		out_commit_visible(count);
}

inline void out_char(int c)
{
	char byte = static_cast<char>(c);
	out_run(&byte, 1);
}

inline void out_str(const char *s)
{
	out_run(s, std::strlen(s));
}

// A number right-aligned in three columns, as "%3d": bytes from a table.
struct out_number_table {
	char text[256][3];
};
extern const out_number_table out_byte_numbers;
void out_wide_num(int n);
inline void out_num(int n)
{
	if (n >= 0 && n < 256)
		out_run(out_byte_numbers.text[n], 3);
	else
		out_wide_num(n);
}

inline void out_blanks(int n)
{
	static constexpr char blanks[] = "                                ";
	constexpr int run = sizeof blanks - 1;
	for (; n > run; n -= run)
		out_run(blanks, run);
	if (n > 0)
		out_run(blanks, static_cast<std::size_t>(n));
}

[[gnu::format(printf, 1, 2)]] void out_format(const char *format, ...);

// Bytes of a machine format, which escapes what it holds itself: never
// shown in the terminal's visible form, so the whole buffer serves them.
// A format that writes its own escapes for a terminal asks out_to_terminal.
bool out_to_terminal();
void out_data_slowly(const char *bytes, std::size_t count);

inline void out_data(const char *bytes, std::size_t count)
{
	out_buffer &b = out_pending;
	if (b.used + count <= sizeof b.bytes) {
		std::memcpy(b.bytes + b.used, bytes, count);
		b.used += count;
	} else {
		out_data_slowly(bytes, count);
	}
}

// Room in the buffer itself for a format that encodes straight into it
// and then hands over what it wrote with out_data_commit: at least count
// bytes (no more than out_space_limit), the whole free room in room.
char *out_data_room(std::size_t count, std::size_t &room);

inline void out_data_commit(std::size_t count)
{
	out_pending.used += count;
}

// Writes what waits, before a message on standard error or the end of the
// run; false if it could not. What waits is gone either way.
bool out_drain();
void out_finish(); // ends the listing; stops the run if it could not be written

// The run's two ways to end, below everything that writes. fatal writes
// one failure message and ends with status 1; end_run writes out what
// waits and ends with the status, each kind of program in its own way
// (the shipped one exits, the fuzzer unwinds to its harness).
[[noreturn]] void fatal(const char *message);
[[noreturn]] void end_run(int status);
