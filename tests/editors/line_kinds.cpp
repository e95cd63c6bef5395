// Writes lines.game: a line of every line kind of the game language, each
// field by an example of what it holds, and an object line for each start
// word, from the one table the parser reads, so that a line kind, a field
// or a start added there and not to the colourings fails their tests.
// Each line follows a comment "#: keyword KIND...", the kind of each of
// its blank-separated fields, a text taking the rest of the line.
//   line_kinds FILE
#include <algorithm>
#include <fstream>
#include <string>

#include "../../src/format/codes.h"
#include "../../src/game/grammar.h"

using namespace builder;

namespace {

struct shown_field {
	std::string kinds, text;
};

// A code's name and a number for each of its parameters.
shown_field code_example(const char *kind, int row)
{
	shown_field f{kind, Token[row].name};
	for (int p = 0; p < Token[row].parameters; p++) {
		f.kinds += " parameter";
		f.text += " 0";
	}
	return f;
}

// Example k of a field; a field with fewer examples repeats its last.
shown_field example(field_kind field, std::size_t k)
{
	switch (field) {
	case field_none:
		return {};
	case field_spelling:
		return {"spelling", "GO"};
	case field_number:
		return {"number", "1"};
	case field_item:
		return {"item", std::to_string(k)};
	case field_text:
		return {"text", "A text"};
	case field_word:
		return {"word", "GO"};
	case field_location:
		return {"location", "0"};
	case field_start:
		return {"start", start_states[std::min(k, std::size(start_states) - 1)].word};
	case field_condition:
		return code_example("condition", condition_base);
	case field_action:
		return code_example("action", action_base);
	case field_flag_name:
		return {"flag_name", "@lit"};
	case field_colour:
		return {"colour", "4"};
	}
	return {};
}

std::size_t examples(field_kind field)
{
	return field == field_start ? std::size(start_states) : 1;
}

}

int main(int argc, char **argv)
{
	if (argc != 2)
		return 2;
	std::string all = "# A line of every line kind, written from src/game/grammar.h when the\n"
			  "# tests are built.\n";
	for (const line_kind &kind : line_kinds) {
		std::size_t lines = 1;
		for (field_kind f : kind.fields)
			lines = std::max(lines, examples(f));
		for (std::size_t k = 0; k < lines; k++) {
			std::string kinds = "#: keyword", line(kind.keyword);
			for (field_kind f : kind.fields)
				if (f != field_none) {
					shown_field shown = example(f, k);
					kinds += " " + shown.kinds;
					line += " " + shown.text;
				}
			all += kinds + "\n" + line + "\n";
		}
		// The vocabulary ends at its word numbered 255, so that the lines build.
		if (kind.table == table_vocabulary)
			all += std::string(kind.keyword) + " * 255\n";
	}
	std::ofstream out(argv[1], std::ios::binary);
	out << all;
	out.close();
	return out ? 0 : 1;
}
