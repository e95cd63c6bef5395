// The one place that writes the listing to standard output. The bytes
// wait in a buffer of this module until it fills, out_drain or out_finish.
#pragma once

#include <cstddef>

void out_char(int c);
void out_str(const char *s);
void out_run(const char *bytes, std::size_t count);
void out_num(int n);          // a number right-aligned in three columns, as "%3d"
void out_blanks(int n);
[[gnu::format(printf, 1, 2)]] void out_format(const char *format, ...);
// Bytes of a machine format, which escapes what it holds itself: never
// shown in the terminal's visible form.
void out_data(const char *bytes, std::size_t count);
// Writes what waits, before a message on standard error or the end of the
// run; false if it could not. What waits is gone either way.
bool out_drain();
void out_finish();            // ends the listing; stops the run if it could not be written
