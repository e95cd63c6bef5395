// What a game's numbers refer to, and whether each names something: the
// one judgement that the checker reports and the views mark.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "../format/decode.h"
#include "../format/reader.h"

// How many of each kind of item the game holds: the header's counts, which
// bound the tables as the listing reads them, and the word numbers that
// the vocabulary's entries carry, as far as it could be read.
struct game_counts {
	int locations = 0, objects = 0, messages = 0;
	std::array<bool, 256> words{};           // word numbers that some vocabulary entry carries
	std::array<std::string, 256> word_texts; // the first word of each number, as word_field writes it
};

// A count that cannot be read counts 0; the table that needs it meets the
// same fault and reports it.
game_counts count_items(const std::vector<word_item> &words);

// Each of these is empty when the number names something the game has (or
// its kind names nothing to check); otherwise it says what is wrong, as
// "message 12 does not exist (the game has 10 messages)".
std::string reference_fault(param_kind kind, int value, const game_counts &counts);
std::string word_fault(int number, const game_counts &counts);
// An object's start byte: carried, worn, not created or a location.
std::string start_fault(int start, const game_counts &counts);
// A code of a list read with this base (conditions or actions).
std::string code_fault(int code, int base);

// A word's characters as the game language writes them: blanks at the
// end left out, what is not printable ASCII as "\xHH", "\\" for a
// backslash, "\x20" for a word of blanks; no byte of it can break a line.
std::string word_field(std::string_view text);
inline std::string word_field(const std::uint8_t text[4])
{
	return word_field(std::string_view(reinterpret_cast<const char *>(text), 4));
}

// The findings of one item, each at the field of the item it lies in:
// the judgements both checks give, the database's and the source's.
struct judgement {
	int field;
	std::string text;
};

// Exit k of a location: field 0 its word, 1 its destination. Word numbers
// are judged only when the vocabulary is known.
void judge_exit(std::size_t k, const exit_item &x, const game_counts &counts, bool words_known,
                std::vector<judgement> &found);
// An object's start, field 0.
void judge_start(int start, const game_counts &counts, std::vector<judgement> &found);
// An entry's verb (field 0) and noun (field 1).
void judge_entry_words(int verb, int noun, const game_counts &counts, bool words_known, std::vector<judgement> &found);
// A list of conditions (base condition_base, "condition") or actions: code
// k's own finding at field 3k, its parameter p's at 3k + 1 + p.
void judge_list(const char *list, int base, const std::vector<token_item> &tokens, const game_counts &counts,
                std::vector<judgement> &found);
// Code k of such a list alone, its findings as judge_list gives them.
void judge_code(const char *list, int base, std::size_t k, const token_item &t, const game_counts &counts,
                std::vector<judgement> &found);
// A word of the same text as an earlier one with another number, whose own
// number no exit or entry can name by its text; first_at says where the
// earlier one stands ("line 40", "entry 12").
std::string same_text_fault(const std::string &text, int number, int first_number, const std::string &first_at);
// A location other than the first that no exit and no GOTO leads to.
std::string unreached_fault();
// A colour of the header, and the number of portable objects.
std::string colour_fault(int value);
std::string portable_fault(int portable, const game_counts &counts);

// Whether a code of an action list is GOTO, whose parameter leads somewhere.
bool is_goto(const token_item &action);
bool is_at(const token_item &condition);
