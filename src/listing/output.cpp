// Listing output goes through these few calls alone, so that how it
// reaches standard output can change without touching any lister.
#include "output.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "../image/image.h"
#include "visible.h"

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

static void write_out(const char *bytes, std::size_t count)
{
	if (std::fwrite(bytes, 1, count, stdout) != count)
		write_failed();
}

// A terminal is told apart once, at the first write.
static void put(const char *bytes, std::size_t count)
{
	static const bool to_terminal = isatty(fileno(stdout)) == 1;
	if (!to_terminal) {
		write_out(bytes, count);
		return;
	}
	const auto *in = reinterpret_cast<const unsigned char *>(bytes);
	char shown[256 * visible_width];
	for (std::size_t done = 0; done < count; done += 256) {
		std::size_t n = count - done < 256 ? count - done : 256;
		write_out(shown, visible_form(in + done, n, shown));
	}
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

// As "%3d" writes it: blanks before the digits up to three columns.
void out_num(int n)
{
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

void out_data(const char *bytes, std::size_t count)
{
	write_out(bytes, count);
}

// The last bytes still wait in the stream's buffer: only flushing them
// tells whether the whole listing arrived.
void out_finish()
{
	if (std::fflush(stdout) != 0 || std::ferror(stdout))
		write_failed();
}
