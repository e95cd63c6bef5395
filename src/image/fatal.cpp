// Every failure ends here: one line on standard error, status 1.
#include "image.h"

void fatal(const char *message)
{
	std::fprintf(stderr, "%s\n", message);
	end_run(1);
}
