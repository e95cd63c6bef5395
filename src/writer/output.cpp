// Listing output goes through these few calls alone, so that how it
// reaches standard output can change without touching any lister.
#include "output.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>

#include <unistd.h>

#include "visible.h"

out_buffer out_pending;

namespace {

// A listing that did not reach its reader is a failure, not a success; a
// reader that closed the pipe early wanted no more, so that run ends
// quietly. Stopping at the first failed write spares walking tables that
// nobody will read.
[[noreturn]] void write_failed()
{
	if (errno == EPIPE)
		end_run(1);
	fatal("Cannot write listing");
}

// The stream gets the buffer whole and keeps no copy of it: stdio's own
// buffer would only cut it into pieces of its size.
bool write_pending()
{
	static std::FILE *unbuffered;
	if (stdout != unbuffered) {
		std::setvbuf(stdout, nullptr, _IONBF, 0);
		unbuffered = stdout;
	}
	std::size_t count = out_pending.used;
	out_pending.used = 0;
	return std::fwrite(out_pending.bytes, 1, count, stdout) == count;
}

}

bool out_drain()
{
	return (out_pending.used == 0 || write_pending()) && std::fflush(stdout) == 0;
}

namespace {

std::size_t make_room(std::size_t count)
{
	if (sizeof out_pending.bytes - out_pending.used < count && !write_pending())
		write_failed();
	return sizeof out_pending.bytes - out_pending.used;
}

void append(const char *bytes, std::size_t count)
{
	for (std::size_t done = 0, n; done < count; done += n) {
		std::size_t room = make_room(1);
		n = count - done < room ? count - done : room;
		std::memcpy(out_pending.bytes + out_pending.used, bytes + done, n);
		out_pending.used += n;
	}
}

}

// A terminal is told apart once, at the first byte; to anything else the
// bytes go as they are, and the inline calls take them from then on.
bool out_to_terminal()
{
	static const bool terminal = isatty(fileno(stdout)) == 1;
	return terminal;
}

namespace {

// On a terminal a lister's own bytes wait here for their visible form.
char visible_scratch[out_space_limit];

}

char *out_make_space(std::size_t count)
{
	if (out_to_terminal())
		return visible_scratch;
	out_pending.limit = sizeof out_pending.bytes;
	make_room(count);
	return out_pending.bytes + out_pending.used;
}

void out_commit_visible(std::size_t count)
{
	out_slowly(visible_scratch, count);
}

void out_slowly(const char *bytes, std::size_t count)
{
	if (!out_to_terminal()) {
		out_pending.limit = sizeof out_pending.bytes;
		append(bytes, count);
		return;
	}
	const auto *in = reinterpret_cast<const unsigned char *>(bytes);
	for (std::size_t done = 0, n; done < count; done += n) {
		n = count - done < 4096 ? count - done : 4096;
		make_room(n * visible_width);
		out_pending.used += visible_form(in + done, n, out_pending.bytes + out_pending.used);
	}
}

// "%3d" of every byte value, the numbers that listings hold.
constexpr out_number_table out_byte_numbers = [] {
	out_number_table t{};
	for (int n = 0; n < 256; n++) {
		t.text[n][0] = n < 100 ? ' ' : static_cast<char>('0' + n / 100);
		t.text[n][1] = n < 10 ? ' ' : static_cast<char>('0' + n / 10 % 10);
		t.text[n][2] = static_cast<char>('0' + n % 10);
	}
	return t;
}();

void out_wide_num(int n)
{
	char digits[16];
	std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, n);
	std::size_t length = static_cast<std::size_t>(end.ptr - digits);
	if (length < 3)
		out_blanks(static_cast<int>(3 - length));
	out_run(digits, length);
}

void out_format(const char *format, ...)
{
	std::va_list args;
	va_start(args, format);
	char line[4096];
	int written = std::vsnprintf(line, sizeof line, format, args);
	va_end(args);
	if (written < 0)
		write_failed();
	out_run(line,
	        static_cast<std::size_t>(written) < sizeof line ? static_cast<std::size_t>(written) : sizeof line - 1);
}

// A machine format's bytes go out as they are, also to a terminal.
void out_data_slowly(const char *bytes, std::size_t count)
{
	append(bytes, count);
}

char *out_data_room(std::size_t count, std::size_t &room)
{
	room = make_room(count);
	return out_pending.bytes + out_pending.used;
}

// Only the last write tells whether the whole listing arrived.
void out_finish()
{
	if (!out_drain() || std::ferror(stdout))
		write_failed();
}
