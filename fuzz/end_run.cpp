// In the fuzzer a run ends by unwinding back to the harness, which goes on
// with the next input; the shipped program ends the process instead.
#include "../src/image/image.h"
#include "run_ended.h"

void end_run(int status)
{
	throw run_ended{status};
}
