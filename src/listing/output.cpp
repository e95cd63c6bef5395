// Listing output goes through these few calls alone, so that how it
// reaches standard output can change without touching any lister.
#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "../image/image.h"

void out_char(int c)
{
	std::putchar(c);
}

void out_str(const char *s)
{
	std::fputs(s, stdout);
}

void out_num(int n)
{
	std::printf("%3d", n);
}

void out_blanks(int n)
{
	while (n-- > 0)
		std::putchar(' ');
}

void out_format(const char *format, ...)
{
	std::va_list args;
	va_start(args, format);
	std::vprintf(format, args);
	va_end(args);
}

// A listing that did not reach its reader is a failure, not a success.
// A reader that closed the pipe early wanted no more: end quietly.
void out_finish()
{
	if (std::fflush(stdout) == 0 && !std::ferror(stdout))
		return;
	if (errno == EPIPE)
		end_run(1);
	fatal("Cannot write listing");
}
