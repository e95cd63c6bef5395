#include "markup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "../format/reader.h"
#include "../map/label.h"
#include "../writer/output.h"

namespace {

struct markup_forms {
	std::array<std::string, 256> text_forms, word_forms;
	std::array<bool, 128> plain; // the characters that stand for themselves
};

std::string marked(const std::string &shown)
{
	return "<span class=\"c\">" + shown + "</span>";
}

markup_forms make_markup()
{
	static constexpr char hex[] = "0123456789abcdef";
	markup_forms f{};
	for (int c = 0; c < 256; c++) {
		std::string &s = f.text_forms[static_cast<std::size_t>(c)];
		const char *entity = html_entity(static_cast<unsigned char>(c));
		s.clear();
		if (entity != nullptr)
			s = entity;
		else if (c == '\n' || c == '\t' || (c >= 32 && c < 127) || c >= 160)
			append_utf8(s, c);
		else if (c < 128)
			s = marked({'^', static_cast<char>(c ^ 64)});
		else
			s = marked({'\\', 'x', hex[c >> 4], hex[c & 15]});
		f.word_forms[static_cast<std::size_t>(c)] = s;
		if (c < 128)
			f.plain[static_cast<std::size_t>(c)] = s.size() == 1;
	}
	f.word_forms['\t'] = marked("^I");
	f.word_forms['\n'] = marked("^J");
	return f;
}

// The same for every page, made before the first needs them.
const markup_forms &forms()
{
	static const markup_forms made = make_markup();
	return made;
}

}

const std::string &word_char_html(unsigned char c)
{
	return forms().word_forms[c];
}

namespace {
// Sixteen characters as one value of the compiler's vector extension,
// on which the operators work character by character.
typedef std::uint8_t sixteen_chars __attribute__((vector_size(16)));

// Where the first of sixteen characters stands that may need more than
// itself, a control character (DEL among them) or one of the four that
// HTML escapes; 16 if none. Most text needs nothing, and is passed over
// sixteen characters at a time.
int first_special(const char *p)
{
	sixteen_chars c;
	std::memcpy(&c, p, 16);
	auto special = (c < 32) | (c == 127) | (c == '&') | (c == '<') | (c == '>') | (c == '"');
	std::uint64_t halves[2];
	std::memcpy(halves, &special, 16);
	if (halves[0] != 0)
		return __builtin_ctzll(halves[0]) / 8;
	return halves[1] != 0 ? 8 + __builtin_ctzll(halves[1]) / 8 : 16;
}

}

// A run ends at the first character that stands for more than itself;
// the characters past the end of the run, but inside the text, may be
// looked at sixteen at a time.
void put_text(const std::string &text, std::size_t from, std::size_t to)
{
	const markup_forms &f = forms();
	const char *chars = text.data();
	const std::size_t size = text.size();
	for (std::size_t k = from; k < to;) {
		std::size_t run = k;
		while (run < to) {
			if (run + 16 <= size) {
				int at = first_special(chars + run);
				run += static_cast<std::size_t>(at);
				if (at == 16)
					continue;
			}
			if (run >= to || !f.plain[static_cast<unsigned char>(chars[run]) & 127])
				break;
			run++;
		}
		run = std::min(run, to);
		out_data(chars + k, run - k);
		if (run < to) {
			const std::string &form = f.text_forms[static_cast<unsigned char>(chars[run])];
			out_data(form.data(), form.size());
		}
		k = run + 1;
	}
}
