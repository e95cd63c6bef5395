// The one place that writes the listing to standard output.
#pragma once

void out_char(int c);
void out_str(const char *s);
void out_num(int n);          // a number right-aligned in three columns, as "%3d"
void out_blanks(int n);
[[gnu::format(printf, 1, 2)]] void out_format(const char *format, ...);
void out_finish();            // ends the listing; stops the run if it could not be written
