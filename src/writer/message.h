// The messages beside fatal: a line on standard error that leaves the run
// going, and the form that names a place in a source, "FILE:LINE:COLUMN:".
#pragma once

#include <string>
#include <string_view>

// One line on standard error; the run goes on.
void warn(std::string_view message);
// Lines already ended, as one write: a block of findings.
void warn_lines(std::string_view lines);
// "FILE:LINE:COLUMN: " then kind ("warning: " or nothing) and the text,
// one line appended to a block of them.
void put_positioned(std::string &to, std::string_view file, int line, int column, std::string_view kind,
                    std::string_view text);
// The most bytes that line takes, its end included.
inline std::size_t positioned_room(std::string_view file, std::string_view kind, std::string_view text)
{
	return file.size() + kind.size() + text.size() + 2 * 11 + 5; // ":" ":" ": " "\n", two ints
}
// The same line written at to, which has positioned_room bytes; returns
// where it ends.
char *put_positioned(char *to, std::string_view file, int line, int column, std::string_view kind,
                     std::string_view text);
// The same line on its own, unended.
std::string positioned(std::string_view file, int line, int column, std::string_view text);
