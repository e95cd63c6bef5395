// In the fuzzer a run ends by unwinding back to the harness, which goes on
// with the next input; the shipped program ends the process instead. Both
// first write out the listing that waits, so nothing of it is left for the
// next run.
#include "../src/image/image.h"
#include "../src/writer/output.h"
#include "run_ended.h"

void end_run(int status)
{
	out_drain();
	throw run_ended{status};
}
