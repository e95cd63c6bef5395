// Messages go out in one write each, so that a line is never split by
// another process writing to the same standard error.
#include "message.h"

#include <charconv>
#include <cstdio>
#include <cstring>

void warn_lines(std::string_view lines)
{
	std::fwrite(lines.data(), 1, lines.size(), stderr);
}

void warn(std::string_view message)
{
	std::string line(message);
	line += '\n';
	warn_lines(line);
}

// Grown once: a check may write millions of these.
void put_positioned(std::string &to, std::string_view file, int line, int column, std::string_view kind,
                    std::string_view text)
{
	char numbers[32];
	char *end = std::to_chars(numbers, numbers + 12, line).ptr;
	*end++ = ':';
	end = std::to_chars(end, end + 12, column).ptr;
	std::string_view place(numbers, static_cast<std::size_t>(end - numbers));
	std::size_t at = to.size();
	to.resize(at + file.size() + 1 + place.size() + 2 + kind.size() + text.size() + 1);
	char *out = to.data() + at;
	for (std::string_view piece :
	     {file, std::string_view(":"), place, std::string_view(": "), kind, text, std::string_view("\n")}) {
		std::memcpy(out, piece.data(), piece.size());
		out += piece.size();
	}
}

std::string positioned(std::string_view file, int line, int column, std::string_view text)
{
	std::string s;
	put_positioned(s, file, line, column, "", text);
	s.pop_back();
	return s;
}
