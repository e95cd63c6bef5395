#include <cstdlib>

#include "../image/image.h"

// Ending the process flushes what the listing wrote so far.
void end_run(int status)
{
	std::exit(status);
}
