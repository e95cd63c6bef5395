#include <cstdlib>

#include "output.h"

// Whatever ends the run, the listing written so far goes out first.
void end_run(int status)
{
	out_drain();
	std::exit(status);
}
