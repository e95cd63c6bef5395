/*
 * Checks the numbers in a game's exits, entries and token lists against what the game holds, and
 * words what is wrong. The counts and word flags come from count_items, so it has to run before
 * the judgements that use them. The fault functions give the bare text of a finding; the judge
 * functions put its place in front and append it with a field number to the caller's vector, which
 * they do not clear. Nothing is remembered between calls.
 */
#include "refs.h"

namespace {
// The kinds whose numbers name an item, and how many of it the game has;
// a colour names one of the text mode's sixteen.
struct named_kind {
	param_kind kind;
	const char *what, *plural;
	// A pointer to member, so that one table row can pick its count out of whichever game_counts
	// is passed in.
	int game_counts::*count; // null: a fixed count of 16
};

// clang-format off
constexpr named_kind named_kinds[] = {
	{param_kind::location, "location", "locations", &game_counts::locations},
	{param_kind::object,   "object",   "objects",   &game_counts::objects},
	{param_kind::message,  "message",  "messages",  &game_counts::messages},
	{param_kind::colour,   "colour",   "colours",   nullptr},
};
// clang-format on

// The condition that says where the player is, and the action that moves them.
const token_entry *const at_row = &Token[condition_base + 0];
// Rows are told apart by their address in Token, so both offsets must follow that table if its
// rows are moved.
const token_entry *const goto_row = &Token[action_base + 17];

}

game_counts count_items(const std::vector<word_item> &words)
{
	game_counts counts;
	int *const fields[] = {&counts.locations, &counts.objects, &counts.messages};
	constexpr table_id counted[] = {table_locations, table_objects, table_messages};
	for (std::size_t k = 0; k < std::size(fields); k++)
		if (!fetch_count(counted[k], *fields[k]))
			*fields[k] = 0;
	// Several entries may share a number. The text is stored only while the flag is still unset,
	// so the first entry's text stays; setting the flag before that test would leave the texts
	// empty. The number indexes arrays of 256 without a check.
	for (const word_item &w : words) {
		std::size_t n = static_cast<std::size_t>(w.number);
		if (!counts.words[n])
			counts.word_texts[n] = word_field(w.text);
		counts.words[n] = true;
	}
	return counts;
}

std::string reference_fault(param_kind kind, int value, const game_counts &counts)
{
	for (const named_kind &k : named_kinds) {
		if (k.kind != kind)
			continue;
		int count = k.count != nullptr ? counts.*k.count : 16;
		// Items are numbered from 0, so the count itself is already out of range: with 10
		// messages, 9 passes and 10 does not.
		if (value < count)
			return "";
		if (k.count == nullptr)
			return "colour " + std::to_string(value) + " is not one of the 16 colours";
		return std::string(k.what) + " " + std::to_string(value) + " does not exist (the game has " +
		       std::to_string(count) + " " + (count == 1 ? k.what : k.plural) + ")";
	}
	// A kind that has no row in the table is not a reference, and passes whatever its value.
	return "";
}

std::string word_fault(int number, const game_counts &counts)
{
	if (counts.words[static_cast<std::size_t>(number)])
		return "";
	return "word " + std::to_string(number) + " does not exist (no vocabulary entry has that number)";
}

std::string start_fault(int start, const game_counts &counts)
{
	// The special states are tried first, since their codes need not be below the number of
	// locations; what remains is judged as a location.
	return start_state(start) != nullptr ? "" : reference_fault(param_kind::location, start, counts);
}

std::string code_fault(int code, int base)
{
	if (token_row(code, base) != nullptr)
		return "";
	return "code " + std::to_string(code) + (base == condition_base ? " names no condition" : " names no action");
}

bool is_at(const token_item &condition)
{
	// Compares addresses, not contents: a copy of the row would not match.
	return condition.row == at_row;
}

bool is_goto(const token_item &action)
{
	return action.row == goto_row;
}

std::string word_field(std::string_view text)
{
	static constexpr char digits[] = "0123456789abcdef";
	std::size_t length = text.find_last_not_of(' ') + 1; // npos + 1: a word of blanks
	std::string out = length == 0 ? "\\x20" : "";
	// Blanks inside the word are escaped, unlike those at its end: "A B " gives "A\x20B".
	for (std::size_t k = 0; k < length; k++) {
		// Unsigned, so that a byte above 127 gives digit indexes from 0 to 15 where plain char is
		// signed.
		unsigned char c = static_cast<unsigned char>(text[k]);
		if (c == '\\') {
			out += "\\\\";
		} else if (c > ' ' && c < 127) {
			out.push_back(static_cast<char>(c));
		} else {
			out += "\\x";
			out.push_back(digits[c >> 4]);
			out.push_back(digits[c & 15]);
		}
	}
	return out;
}

void judge_exit(std::size_t k, const exit_item &x, const game_counts &counts, bool words_known,
                std::vector<judgement> &found)
{
	std::string word = words_known ? word_fault(x.word, counts) : "";
	std::string to = reference_fault(param_kind::location, x.to, counts);
	if (word.empty() && to.empty())
		return; // most exits: nothing to say, nothing to build
	std::string where = "exit " + std::to_string(k) + " (word " + std::to_string(x.word);
	// The word's text is added whenever the number has one, also when the finding is about the
	// destination.
	if (counts.words[static_cast<std::size_t>(x.word)])
		where += " " + counts.word_texts[static_cast<std::size_t>(x.word)];
	where += " to " + std::to_string(x.to) + "): ";
	if (!word.empty())
		found.push_back({0, where + word});
	if (!to.empty())
		found.push_back({1, where + to});
}

void judge_start(int start, const game_counts &counts, std::vector<judgement> &found)
{
	std::string what = start_fault(start, counts);
	if (!what.empty())
		found.push_back({0, "start: " + what});
}

void judge_entry_words(int verb, int noun, const game_counts &counts, bool words_known, std::vector<judgement> &found)
{
	const char *names[] = {"verb: ", "noun: "};
	const int numbers[] = {verb, noun};
	// An unknown vocabulary ends the loop at once, as each number would otherwise be reported
	// missing.
	for (int f = 0; f < 2 && words_known; f++) {
		std::string what = word_fault(numbers[f], counts);
		if (!what.empty())
			found.push_back({f, names[f] + what});
	}
}

namespace {

// A code as the listing shows it, with its parameters: "SWAP 0 9".
std::string shown(const token_item &t)
{
	std::string s = t.row->name;
	for (int p = 0; p < t.row->parameters; p++)
		s += ' ' + std::to_string(t.parameters[p]);
	return s;
}

// "condition 2": built by appending, which g++ 12's optimizer takes
// without a false alarm (-Wrestrict) that concatenating temporaries sets off.
std::string token_place(const char *list, std::size_t k)
{
	std::string where = list;
	where += ' ';
	where += std::to_string(k);
	return where;
}

}

void judge_code(const char *list, int base, std::size_t k, const token_item &t, const game_counts &counts,
                std::vector<judgement> &found)
{
	// Three fields for each code: its own and two for parameters. Parameter 1 of code 2 lies at 3
	// * 2 + 1 + 1 = 8.
	int field = static_cast<int>(3 * k);
	std::string what = code_fault(t.code, base);
	if (!what.empty()) {
		found.push_back({field, token_place(list, k) + ": " + what});
		// An unknown code has no row to tell how many parameters it takes, so the loop below must
		// not be reached.
		return;
	}
	for (int p = 0; p < t.row->parameters; p++) {
		what = reference_fault(parameter_kind(t.row, p), t.parameters[p], counts);
		if (what.empty())
			continue;
		std::string where = token_place(list, k);
		where += " (";
		where += shown(t);
		where += ')';
		// The parameter's number, counted from 0, is given only where there is more than one to
		// confuse.
		if (t.row->parameters > 1)
			where += " parameter " + std::to_string(p);
		found.push_back({field + 1 + p, where + ": " + what});
	}
}

void judge_list(const char *list, int base, const std::vector<token_item> &tokens, const game_counts &counts,
                std::vector<judgement> &found)
{
	for (std::size_t k = 0; k < tokens.size(); k++)
		judge_code(list, base, k, tokens[k], counts, found);
}

std::string same_text_fault(const std::string &text, int number, int first_number, const std::string &first_at)
{
	std::string first = std::to_string(first_number);
	return "word " + text + " " + std::to_string(number) + ": " + text + " is already word " + first + " (" +
	       first_at + "); every exit and entry naming " + text + " means " + first;
}

std::string unreached_fault()
{
	return "no exit and no GOTO leads here";
}

std::string colour_fault(int value)
{
	// Static because the structure holds 256 strings, which are then built once and not on each
	// call.
	static const game_counts no_counts; // a colour needs none
	return reference_fault(param_kind::colour, value, no_counts);
}

std::string portable_fault(int portable, const game_counts &counts)
{
	// This is a count and not an item number, so it may equal the number of objects: 5 of 5
	// passes, 6 of 5 does not.
	if (portable <= counts.objects)
		return "";
	return "the portable count " + std::to_string(portable) + " is more than the objects (the game has " +
	       std::to_string(counts.objects) + (counts.objects == 1 ? " object)" : " objects)");
}
