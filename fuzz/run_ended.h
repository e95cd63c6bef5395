// How a run ends inside the fuzzer: unwinding back to the harness with the
// status the program would have exited with.
#pragma once

struct run_ended {
	int status;
};
