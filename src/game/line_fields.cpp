// The fields of exit, "if" and "do" lines, read again off their lines:
// the parse read each line whole, so its fields stand as it found them.
#include "game_source.h"
#include "source_chars.h"

namespace builder {

namespace {

// On a line of ASCII alone, as most are, a column is a byte.
Field place_in(int line, std::string_view text, std::string_view f, bool ascii)
{
	std::size_t before = static_cast<std::size_t>(f.data() - text.data());
	if (ascii)
		return {line, static_cast<int>(before) + 1, static_cast<int>(f.size())};
	return {line, characters_in(text.substr(0, before)) + 1, characters_in(f)};
}

}

ExitFields exit_fields(LineCursor &c, const ExitPlace &x)
{
	std::string_view text = line_text(c, x.line), rest = text;
	if (text.empty())
		return {};
	bool ascii = all_ascii(text);
	std::string_view keyword = next_field(rest), word = next_field(rest), to = next_field(rest);
	return {place_in(x.line, text, keyword, ascii), place_in(x.line, text, word, ascii),
	        place_in(x.line, text, to, ascii)};
}

// A sound line holds as many parameters as its code takes, then nothing
// but a comment. The fields are built where they are returned, as a
// check reads hundreds of thousands of lines.
TokenFields token_fields(LineCursor &c, const TokenPlace &t)
{
	TokenFields fields{};
	std::string_view text = line_text(c, t.line), rest = text;
	if (text.empty())
		return fields;
	bool ascii = all_ascii(text);
	std::string_view keyword = next_field(rest), code = next_field(rest);
	fields.keyword = place_in(t.line, text, keyword, ascii);
	fields.code = place_in(t.line, text, code, ascii);
	for (Field &p : fields.parameters) {
		std::string_view f = next_field(rest);
		if (f.empty() || f[0] == '#')
			break;
		p = place_in(t.line, text, f, ascii);
	}
	return fields;
}

}
