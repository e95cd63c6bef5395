// A build's OUT, written as a shell's ">" writes: through links, straight
// into a pipe or device, "-" for standard output.
#pragma once

#include <string>

#include "builder.h"

namespace builder {

// Whether OUT and an input name one file, whatever links or names lead to
// it; "-" names standard output as OUT, standard input as the input.
bool same_file(const char *out, const char *in);

// Writes the file whole to OUT, or not at all; false, with the reason in
// why, if it could not. A regular file, or a name not yet there, gets a
// temporary file in its own folder, flushed to the disk, renamed over it,
// keeping its mode (and run as root its owner); other hard links to the
// old file keep the old bytes. Anything else gets the bytes directly. A
// terminal is refused.
bool write_out(const char *out, const Bytes &file, std::string &why);

}
