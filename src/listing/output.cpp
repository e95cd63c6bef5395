// Listing output goes through these few calls alone, so that how it
// reaches standard output can change without touching any lister. The
// bytes gather in one large buffer that goes out in few big writes.
#include "output.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "../image/image.h"
#include "visible.h"

// As large as the buffer cat writes with; every write is this size but
// the last.
static char pending[1 << 17];
static std::size_t used;

// A listing that did not reach its reader is a failure, not a success; a
// reader that closed the pipe early wanted no more, so that run ends
// quietly. Stopping at the first failed write spares walking tables that
// nobody will read.
[[noreturn]] static void write_failed()
{
	if (errno == EPIPE)
		end_run(1);
	fatal("Cannot write listing");
}

// The stream gets the buffer whole and keeps no copy of it: stdio's own
// buffer would only cut it into pieces of its size.
static bool write_pending()
{
	static std::FILE *unbuffered;
	if (stdout != unbuffered) {
		std::setvbuf(stdout, nullptr, _IONBF, 0);
		unbuffered = stdout;
	}
	std::size_t count = used;
	used = 0;
	return std::fwrite(pending, 1, count, stdout) == count;
}

bool out_drain()
{
	return (used == 0 || write_pending()) && std::fflush(stdout) == 0;
}

static void make_room(std::size_t count)
{
	if (sizeof pending - used < count && !write_pending())
		write_failed();
}

// A terminal is told apart once, at the first byte.
static bool to_terminal()
{
	static const bool terminal = isatty(fileno(stdout)) == 1;
	return terminal;
}

static void append(const char *bytes, std::size_t count)
{
	for (std::size_t done = 0, n; done < count; done += n) {
		make_room(1);
		n = count - done < sizeof pending - used ? count - done : sizeof pending - used;
		std::memcpy(pending + used, bytes + done, n);
		used += n;
	}
}

static void put(const char *bytes, std::size_t count)
{
	if (to_terminal()) {
		const auto *in = reinterpret_cast<const unsigned char *>(bytes);
		for (std::size_t done = 0, n; done < count; done += n) {
			n = count - done < 4096 ? count - done : 4096;
			make_room(n * visible_width);
			used += visible_form(in + done, n, pending + used);
		}
		return;
	}
	append(bytes, count);
}

void out_char(int c)
{
	char byte = static_cast<char>(c);
	put(&byte, 1);
}

void out_str(const char *s)
{
	put(s, std::strlen(s));
}

void out_run(const char *bytes, std::size_t count)
{
	put(bytes, count);
}

// "%3d" of every byte value, the numbers that listings hold.
struct three_columns {
	char text[256][3];
};

static constexpr three_columns byte_numbers = [] {
	three_columns t{};
	for (int n = 0; n < 256; n++) {
		t.text[n][0] = n < 100 ? ' ' : static_cast<char>('0' + n / 100);
		t.text[n][1] = n < 10 ? ' ' : static_cast<char>('0' + n / 10 % 10);
		t.text[n][2] = static_cast<char>('0' + n % 10);
	}
	return t;
}();

// As "%3d" writes it: blanks before the digits up to three columns.
void out_num(int n)
{
	if (n >= 0 && n < 256) {
		put(byte_numbers.text[n], 3);
		return;
	}
	char digits[16];
	std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, n);
	std::size_t length = static_cast<std::size_t>(end.ptr - digits);
	if (length < 3)
		out_blanks(static_cast<int>(3 - length));
	put(digits, length);
}

void out_blanks(int n)
{
	static const char blanks[] = "                                ";
	constexpr int run = sizeof blanks - 1;
	for (; n > run; n -= run)
		put(blanks, run);
	if (n > 0)
		put(blanks, static_cast<std::size_t>(n));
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
	put(line, static_cast<std::size_t>(written) < sizeof line ? static_cast<std::size_t>(written) : sizeof line - 1);
}

// A machine format's bytes go out as they are, also to a terminal.
void out_data(const char *bytes, std::size_t count)
{
	append(bytes, count);
}

// Only the last write tells whether the whole listing arrived.
void out_finish()
{
	if (!out_drain() || std::ferror(stdout))
		write_failed();
}
