// Messages go out in one write each, so that a line is never split by
// another process writing to the same standard error.
#include "message.h"

#include <charconv>
#include <cstdio>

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

namespace {

void put_number(std::string &to, int n)
{
	char digits[12];
	auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
	to.append(digits, end);
}

}

void put_positioned(std::string &to, std::string_view file, int line, int column, std::string_view kind,
                    std::string_view text)
{
	to += file;
	to += ':';
	put_number(to, line);
	to += ':';
	put_number(to, column);
	to += ": ";
	to += kind;
	to += text;
	to += '\n';
}

std::string positioned(std::string_view file, int line, int column, std::string_view text)
{
	std::string s;
	put_positioned(s, file, line, column, "", text);
	s.pop_back();
	return s;
}
