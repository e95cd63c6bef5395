// The fields of exit, "if" and "do" lines, read again off their lines:
// the parse read each line whole, so its fields stand as it found them.
#include "game_source.h"
#include "source_chars.h"

namespace builder {

namespace {

Field place_in(int line, std::string_view text, std::string_view f)
{
	return {line, characters_in(text.substr(0, static_cast<std::size_t>(f.data() - text.data()))) + 1,
	        characters_in(f)};
}

}

ExitFields exit_fields(LineCursor &c, const ExitPlace &x)
{
	std::string_view text = line_text(c, x.line), rest = text;
	if (text.empty())
		return {};
	std::string_view keyword = next_field(rest), word = next_field(rest), to = next_field(rest);
	return {place_in(x.line, text, keyword), place_in(x.line, text, word), place_in(x.line, text, to)};
}

// A sound line holds as many parameters as its code takes, then nothing
// but a comment.
TokenFields token_fields(LineCursor &c, const TokenPlace &t)
{
	std::string_view text = line_text(c, t.line), rest = text;
	if (text.empty())
		return {};
	std::string_view keyword = next_field(rest), code = next_field(rest);
	TokenFields fields{place_in(t.line, text, keyword), place_in(t.line, text, code), {}};
	for (Field &p : fields.parameters) {
		std::string_view f = next_field(rest);
		if (f.empty() || f[0] == '#')
			break;
		p = place_in(t.line, text, f);
	}
	return fields;
}

}
