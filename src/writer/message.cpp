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

char *put_positioned(char *to, std::string_view file, int line, int column, std::string_view kind,
                     std::string_view text)
{
	std::memcpy(to, file.data(), file.size());
	to += file.size();
	*to++ = ':';
	to = std::to_chars(to, to + 11, line).ptr;
	*to++ = ':';
	to = std::to_chars(to, to + 11, column).ptr;
	*to++ = ':';
	*to++ = ' ';
	if (!kind.empty()) {
		std::memcpy(to, kind.data(), kind.size());
		to += kind.size();
	}
	std::memcpy(to, text.data(), text.size());
	to += text.size();
	*to++ = '\n';
	return to;
}

// Grown once: a check may write millions of these.
void put_positioned(std::string &to, std::string_view file, int line, int column, std::string_view kind,
                    std::string_view text)
{
	std::size_t at = to.size();
	to.resize(at + positioned_room(file, kind, text));
	char *end = put_positioned(to.data() + at, file, line, column, kind, text);
	to.resize(static_cast<std::size_t>(end - to.data()));
}

std::string positioned(std::string_view file, int line, int column, std::string_view text)
{
	std::string s;
	put_positioned(s, file, line, column, "", text);
	s.pop_back();
	return s;
}
