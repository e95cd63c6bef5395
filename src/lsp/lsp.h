// morvel --lsp: a language server for game sources on standard input and
// output. Everything it writes to standard output is a protocol message.
#pragma once

#include <cstddef>

#include "framing.h"

// The server on any stream of client bytes; returns the run's status: 0
// after "shutdown" and "exit", 1 when the client went without them.
int serve_lsp(lsp::stream_in &in);
// The server on standard input.
int serve_lsp();
