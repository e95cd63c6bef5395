// The words of --compass, each with the row of its direction in the
// built-in table.
#include "compass.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct point_row {
	const char *code;
	std::size_t row; // of directions
};

constexpr point_row points[] = {
	{"N", 0}, {"NE", 2}, {"E", 3}, {"SE", 5}, {"S", 6}, {"SW", 8}, {"W", 9}, {"NW", 11}, {"UP", 12}, {"DOWN", 14},
};

// A vocabulary word has four characters; a longer one never meets an exit.
constexpr std::size_t word_chars = 4;

const direction *find_point(std::string_view code)
{
	for (const point_row &p : points)
		if (code == p.code)
			return &directions[p.row];
	return nullptr;
}

}

std::vector<compass_word> given_words;
bool compass_given;

bool set_compass(const char *pairs, std::string &problem)
{
	given_words.clear();
	compass_given = false;
	if (pairs == nullptr)
		return true;
	std::vector<compass_word> words;
	std::string_view rest = pairs;
	for (;;) {
		std::size_t comma = rest.find(',');
		std::string_view pair = rest.substr(0, comma);
		std::size_t equals = pair.find('=');
		// Built by appending: g++ 12's optimizer sees a false overlap
		// (-Wrestrict) in a sum of temporaries.
		std::string quoted = "\"";
		quoted += pair;
		quoted += '"';
		if (equals == std::string_view::npos) {
			problem = quoted + " is no WORD=DIR pair";
			return false;
		}
		std::string_view word = pair.substr(0, equals), code = pair.substr(equals + 1);
		const direction *way = find_point(code);
		if (word.empty()) {
			problem = quoted + " names no word";
			return false;
		}
		if (word.size() > word_chars) {
			problem = quoted + ": a word has at most four characters";
			return false;
		}
		if (way == nullptr) {
			problem = quoted + ": DIR is one of N NE E SE S SW W NW UP DOWN";
			return false;
		}
		for (const compass_word &w : words)
			if (w.word == word) {
				problem = quoted + " gives " + std::string(word) + " a second direction";
				return false;
			}
		words.push_back({std::string(word), way});
		if (comma == std::string_view::npos)
			break;
		rest.remove_prefix(comma + 1);
	}
	given_words = std::move(words);
	compass_given = true;
	return true;
}
