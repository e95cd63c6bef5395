// Conditions and actions share one table of names and parameter counts:
// a condition code k names row k, an action code k names row 16 + k.
#include "codes.h"

const token_entry Token[token_rows] = {
	{1, "AT"},      //  0   condition 0
	{1, "NOTAT"},   //  1   condition 1
	{1, "ATGT"},    //  2   condition 2
	{1, "ATLT"},    //  3   condition 3
	{1, "PRESENT"}, //  4   condition 4
	{1, "ABSENT"},  //  5   condition 5
	{1, "WORN"},    //  6   condition 6
	{1, "NOTWORN"}, //  7   condition 7
	{1, "CARRIED"}, //  8   condition 8
	{1, "NOTCARR"}, //  9   condition 9
	{1, "CHANCE"},  // 10   condition 10
	{1, "ZERO"},    // 11   condition 11
	{1, "NOTZERO"}, // 12   condition 12
	{2, "EQ"},      // 13   condition 13
	{2, "GT"},      // 14   condition 14
	{2, "LT"},      // 15   condition 15
	{0, "INVEN"},   // 16   action 0
	{0, "DESC"},    // 17   action 1
	{0, "QUIT"},    // 18   action 2
	{0, "END"},     // 19   action 3
	{0, "DONE"},    // 20   action 4
	{0, "OK"},      // 21   action 5
	{0, "ANYKEY"},  // 22   action 6
	{0, "SAVE"},    // 23   action 7
	{0, "LOAD"},    // 24   action 8
	{0, "TURNS"},   // 25   action 9
	{0, "SCORE"},   // 26   action 10
	{0, "CLS"},     // 27   action 11
	{0, "DROPALL"}, // 28   action 12
	{1, "PAUSE"},   // 29   action 13
	{1, "SCREEN"},  // 30   action 14
	{1, "TEXT"},    // 31   action 15
	{1, "BORDER"},  // 32   action 16
	{1, "GOTO"},    // 33   action 17
	{1, "MESSAGE"}, // 34   action 18
	{1, "REMOVE"},  // 35   action 19
	{1, "GET"},     // 36   action 20
	{1, "DROP"},    // 37   action 21
	{1, "WEAR"},    // 38   action 22
	{1, "DESTROY"}, // 39   action 23
	{1, "CREATE"},  // 40   action 24
	{2, "SWAP"},    // 41   action 25
	{2, "PLACE"},   // 42   action 26
	{1, "SET"},     // 43   action 27
	{1, "CLEAR"},   // 44   action 28
	{2, "PLUS"},    // 45   action 29
	{2, "MINUS"},   // 46   action 30
	{2, "LET"},     // 47   action 31
	{2, "SOUND"},   // 48   action 32
};

// What each row's parameters refer to, read from its name: the checker
// and the views that link a number to what it names take them from here.
constexpr param_kind none = param_kind::number;
constexpr param_kind loc = param_kind::location, obj = param_kind::object, msg = param_kind::message;
constexpr param_kind flag = param_kind::flag, value = param_kind::value, col = param_kind::colour;

// clang-format off
const param_kind Token_kinds[token_rows][2] = {
	{loc,  none},    //  0   AT
	{loc,  none},    //  1   NOTAT
	{loc,  none},    //  2   ATGT
	{loc,  none},    //  3   ATLT
	{obj,  none},    //  4   PRESENT
	{obj,  none},    //  5   ABSENT
	{obj,  none},    //  6   WORN
	{obj,  none},    //  7   NOTWORN
	{obj,  none},    //  8   CARRIED
	{obj,  none},    //  9   NOTCARR
	{none, none},    // 10   CHANCE
	{flag, none},    // 11   ZERO
	{flag, none},    // 12   NOTZERO
	{flag, value},   // 13   EQ
	{flag, value},   // 14   GT
	{flag, value},   // 15   LT
	{none, none},    // 16   INVEN
	{none, none},    // 17   DESC
	{none, none},    // 18   QUIT
	{none, none},    // 19   END
	{none, none},    // 20   DONE
	{none, none},    // 21   OK
	{none, none},    // 22   ANYKEY
	{none, none},    // 23   SAVE
	{none, none},    // 24   LOAD
	{none, none},    // 25   TURNS
	{none, none},    // 26   SCORE
	{none, none},    // 27   CLS
	{none, none},    // 28   DROPALL
	{none, none},    // 29   PAUSE
	{col,  none},    // 30   SCREEN
	{col,  none},    // 31   TEXT
	{col,  none},    // 32   BORDER
	{loc,  none},    // 33   GOTO
	{msg,  none},    // 34   MESSAGE
	{obj,  none},    // 35   REMOVE
	{obj,  none},    // 36   GET
	{obj,  none},    // 37   DROP
	{obj,  none},    // 38   WEAR
	{obj,  none},    // 39   DESTROY
	{obj,  none},    // 40   CREATE
	{obj,  obj},     // 41   SWAP
	{obj,  loc},     // 42   PLACE
	{flag, none},    // 43   SET
	{flag, none},    // 44   CLEAR
	{flag, value},   // 45   PLUS
	{flag, value},   // 46   MINUS
	{flag, value},   // 47   LET
	{none, none},    // 48   SOUND
};
// clang-format on

const char *const param_kind_names[] = {"number", "location", "object", "message", "flag", "value", "colour"};

param_kind parameter_kind(const token_entry *row, int p)
{
	return Token_kinds[row - Token][p];
}

// The sixteen colours of the PC's text mode, by number.
const char *const color[16] = {
	"black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light gray",
	"dark gray", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};

namespace {
const start_row *start_row_of(int start)
{
	for (const start_row &s : start_states)
		if (s.value == start)
			return &s;
	return nullptr;
}
}

const char *start_state(int start)
{
	const start_row *s = start_row_of(start);
	return s != nullptr ? s->state : nullptr;
}

const char *start_word(int start)
{
	const start_row *s = start_row_of(start);
	return s != nullptr ? s->word : nullptr;
}

const char *color_name(int value)
{
	return value >= 0 && value < 16 ? color[value] : nullptr;
}
