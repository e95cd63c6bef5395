// Every failure ends here: one line on standard error, status 1. The
// listing written so far goes out first, so that with both streams in one
// file the message follows it. Should that fail too, the failure that
// stopped the run is still the one reported.
#include <cstdio>

#include "output.h"

void fatal(const char *message)
{
	out_drain();
	std::fprintf(stderr, "%s\n", message);
	end_run(1);
}
