// Listing output goes through these few calls alone, so that how it
// reaches standard output can change without touching any lister.
#include "output.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "../image/image.h"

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

static void put(const char *bytes, std::size_t count)
{
	if (std::fwrite(bytes, 1, count, stdout) != count)
		write_failed();
}

void out_char(int c)
{
	if (std::putchar(c) == EOF)
		write_failed();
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
	int written = std::vprintf(format, args);
	va_end(args);
	if (written < 0)
		write_failed();
}

// The last bytes still wait in the stream's buffer: only flushing them
// tells whether the whole listing arrived.
void out_finish()
{
	if (std::fflush(stdout) != 0 || std::ferror(stdout))
		write_failed();
}
