// The one place that writes the listing to standard output.
#pragma once

#include <cstddef>

void out_char(int c);
void out_str(const char *s);
void out_num(int n);          // a number right-aligned in three columns, as "%3d"
void out_blanks(int n);
[[gnu::format(printf, 1, 2)]] void out_format(const char *format, ...);
// Bytes of a machine format, which escapes what it holds itself: never
// shown in the terminal's visible form.
void out_data(const char *bytes, std::size_t count);
void out_finish();            // ends the listing; stops the run if it could not be written
