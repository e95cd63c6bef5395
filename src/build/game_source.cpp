// A game as text: one item per line, a keyword and its fields; texts run
// to the end of their line and go on in "+" lines.
#include "game_source.h"
#include "token_names.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace builder {

namespace {

// A state an object can start in instead of a location; parse_object refuses these values as plain
// numbers.
struct object_start {
	const char *name;
	std::uint8_t value;
};

constexpr object_start object_starts[] = {
	{"not-created", 252},
	{"worn",        253},
	{"carried",     254},
};

// What the parse has built so far, and where its lines attach.
struct Source {
	std::string name;
	int line = 0;
	Database db;
	// Points into db above, as text can, so a Source must not be copied or moved while its lines
	// are parsed.
	std::vector<Entry> *table = nullptr;   // of the latest action or status line
	// Points at an element of a vector, which growth could move; a line that is not blank, a
	// comment or a "+" line clears it before adding anything.
	Bytes *text = nullptr;                 // the text that a "+" line continues
};

[[noreturn]] void fail(const Source &s, const std::string &message)
{
	// The first fault throws and ends the parse; as this never returns, word needs no return after
	// its last call.
	throw std::runtime_error(s.name + ":" + std::to_string(s.line) + ": " + message);
}

// Takes the next blank-separated field off the line; "" at its end.
std::string_view field(std::string_view &rest)
{
	std::size_t start = rest.find_first_not_of(" \t");
	if (start == std::string_view::npos)
		start = rest.size();
	// rest becomes what follows the field, so repeated calls walk the line: "exit NORT 2" gives
	// "exit" and leaves " NORT 2". The views point into the line and last only as long as it does.
	rest.remove_prefix(start);
	std::string_view f = rest.substr(0, rest.find_first_of(" \t"));
	rest.remove_prefix(f.size());
	return f;
}

std::string_view trimmed(std::string_view s)
{
	std::size_t start = s.find_first_not_of(" \t");
	if (start == std::string_view::npos)
		return {};
	return s.substr(start, s.find_last_not_of(" \t") + 1 - start);
}

std::uint8_t number(const Source &s, std::string_view f, const std::string &what)
{
	if (f.empty())
		fail(s, "missing " + what);
	unsigned value = 256;
	auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), value);
	// The end test refuses "12x", where from_chars stops at the x without an error; a minus sign
	// is an error for an unsigned value, and 256 fails the range.
	if (error != std::errc() || end != f.data() + f.size() || value > 255)
		fail(s, what + " '" + std::string(f) + "' is not a number from 0 to 255");
	return static_cast<std::uint8_t>(value);
}

// Lines without a text may end with a comment.
void no_more(const Source &s, std::string_view rest)
{
	std::string_view f = field(rest);
	if (!f.empty() && f[0] != '#')
		fail(s, "unexpected '" + std::string(f) + "'");
}

// Items are numbered from 0 in order, which keeps references readable.
void next_number(const Source &s, std::string_view &rest, std::size_t count, const std::string &what)
{
	std::uint8_t n = number(s, field(rest), what + " number");
	if (n != count)
		fail(s, "expected " + what + " " + std::to_string(count) + ", not " + std::to_string(n));
	// Reached when items 0 to 254 exist, so a list holds at most 255 items, as many as its count
	// byte can store.
	if (n == 255)
		fail(s, "no room for " + what + " 255: they are numbered 0 to 254");
}

std::uint8_t word(const Source &s, std::string_view &rest)
{
	std::string_view f = field(rest);
	if (f.empty())
		fail(s, "missing word");
	// The match is exact, case included, and finds only words defined on lines above this one.
	for (const Word &w : s.db.vocabulary)
		if (w.text == f)
			return w.number;
	fail(s, "unknown word '" + std::string(f) + "'");
}

// The rest of the line as a stored text, without its end mark.
Bytes characters(const Source &s, std::string_view rest)
{
	Bytes out;
	bool marked = false;
	// Blanks at both ends go, but those inside braces stay: "{ A }" gives three inverse
	// characters.
	for (char c : trimmed(rest)) {
		if (c == '{' || c == '}') {
			// True for '{' while a stretch is open and for '}' while none is, so stretches neither
			// nest nor close twice.
			if (marked == (c == '{'))
				fail(s, std::string(c == '{' ? "'{' inside" : "'}' outside") + " an inverse stretch");
			marked = c == '{';
		} else if (c < ' ' || c > '~') {
			fail(s, "character " + std::to_string(static_cast<unsigned char>(c)) + " is not printable ASCII");
		} else {
			out = out + (marked ? inverse({&c, 1}) : chars({&c, 1}));
		}
	}
	if (marked)
		fail(s, "'{' is not closed on its line");
	return out;
}

void add_text(Source &s, std::vector<Bytes> &texts, std::string_view rest)
{
	texts.push_back(characters(s, rest) + Bytes{end_mark});
	// Taken after push_back, which may have moved the earlier texts.
	s.text = &texts.back();
}

void parse_word(Source &s, std::string_view rest)
{
	std::string_view text = field(rest);
	std::uint8_t n = number(s, field(rest), "word number");
	no_more(s, rest);
	if (!s.db.vocabulary.empty() && s.db.vocabulary.back().number == 255)
		fail(s, "the vocabulary has already ended with its word numbered 255");
	if (text.size() > 4)
		fail(s, "word '" + std::string(text) + "' is longer than four characters");
	for (char c : text)
		if (c <= ' ' || c > '~')
			fail(s, "a word is written in printable ASCII");
	// Only the spelling must be unique; several words may share a number, and entries and exits,
	// which store numbers alone, then treat them alike.
	for (const Word &w : s.db.vocabulary)
		if (w.text == text)
			fail(s, "word '" + std::string(text) + "' is already defined");
	s.db.vocabulary.push_back({std::string(text), n});
}

void parse_message(Source &s, std::string_view rest)
{
	next_number(s, rest, s.db.messages.size(), "message");
	add_text(s, s.db.messages, rest);
}

void parse_system(Source &s, std::string_view rest)
{
	next_number(s, rest, s.db.system_messages.size(), "system message");
	add_text(s, s.db.system_messages, rest);
}

void parse_location(Source &s, std::string_view rest)
{
	next_number(s, rest, s.db.locations.size(), "location");
	s.db.locations.push_back({characters(s, rest) + Bytes{end_mark}, {}});
	s.text = &s.db.locations.back().description;
}

void parse_exit(Source &s, std::string_view rest)
{
	if (s.db.locations.empty())
		fail(s, "an exit needs a location line above it");
	std::uint8_t w = word(s, rest);
	// Any number from 0 to 255 passes, so an exit can lead to a location defined further down.
	std::uint8_t to = number(s, field(rest), "destination");
	no_more(s, rest);
	s.db.locations.back().exits.push_back({w, to});
}

void parse_object(Source &s, std::string_view rest)
{
	next_number(s, rest, s.db.objects.size(), "object");
	std::string_view f = field(rest);
	std::uint8_t start = 0;
	bool named = false;
	for (const object_start &o : object_starts)
		if (f == o.name) {
			start = o.value;
			named = true;
		}
	if (!named) {
		start = number(s, f, "start location");
		// "object 0 254 Lamp" stops here, while "object 0 carried Lamp" stores 254.
		if (start >= 252)
			fail(s, "start location " + std::string(f) + " would read as a state: write carried, worn or not-created");
	}
	s.db.objects.push_back({characters(s, rest) + Bytes{end_mark}, start});
	s.text = &s.db.objects.back().description;
}

void start_entry(Source &s, std::string_view rest, std::vector<Entry> &table)
{
	std::uint8_t verb = word(s, rest);
	std::uint8_t noun = word(s, rest);
	no_more(s, rest);
	// lay_entries marks the end of a table with a zero verb, so this entry and those after it
	// would be cut off.
	if (verb == 0)
		fail(s, "a verb numbered 0 would end the table");
	table.push_back({verb, noun, {}, {}});
	// Keeps the table rather than the entry, whose address can change as the table grows.
	s.table = &table;
}

void parse_action(Source &s, std::string_view rest) { start_entry(s, rest, s.db.actions); }
void parse_status(Source &s, std::string_view rest) { start_entry(s, rest, s.db.statuses); }

// A condition or an action, by name, with its parameters.
struct token_kind {
	std::optional<TokenCode> (*find)(std::string_view);
	const char *kind, *a_kind, *keyword;
};

constexpr token_kind condition_kind {condition_code, "condition", "a condition", "if"};
constexpr token_kind action_kind {action_code, "action", "an action", "do"};

void add_token(const Source &s, std::string_view rest, Bytes &list, const token_kind &k, const token_kind &other)
{
	std::string_view name = field(rest);
	std::optional<TokenCode> t = k.find(name);
	// Serves the message alone: the name exists, but belongs on the other keyword's line.
	if (!t && other.find(name))
		fail(s, std::string(name) + " is " + other.a_kind + ": write it with '" + other.keyword + "'");
	if (!t)
		fail(s, std::string("unknown ") + k.kind + " '" + std::string(name) + "'");
	int given = 0;
	list.push_back(t->code);
	// Surplus fields are counted but neither read nor stored, so that the message below can tell
	// how many were given.
	for (std::string_view f = field(rest); !f.empty() && f[0] != '#'; f = field(rest), given++)
		if (given < t->parameters)
			list.push_back(number(s, f, "parameter"));
	if (given != t->parameters)
		fail(s, std::string(name) + " takes " + std::to_string(t->parameters) + " parameter" +
		        (t->parameters == 1 ? "" : "s") + ", not " + std::to_string(given));
}

Entry &current_entry(const Source &s, const char *keyword)
{
	if (s.table == nullptr)
		fail(s, std::string("an '") + keyword + "' line needs an action or status line above it");
	// There is a last entry, as start_entry adds one before it sets the table.
	return s.table->back();
}

void parse_if(Source &s, std::string_view rest)
{
	Entry &e = current_entry(s, "if");
	// Conditions and actions go to separate lists, so a condition written after an action would
	// lose its place in the order.
	if (!e.actions.empty())
		fail(s, "an entry's conditions come before its actions");
	add_token(s, rest, e.conditions, condition_kind, action_kind);
}

void parse_do(Source &s, std::string_view rest)
{
	add_token(s, rest, current_entry(s, "do").actions, action_kind, condition_kind);
}

struct line_kind {
	const char *keyword;
	void (*parse)(Source &, std::string_view);
};

constexpr line_kind line_kinds[] = {
	{"word",     parse_word},
	{"message",  parse_message},
	{"location", parse_location},
	{"exit",     parse_exit},
	{"object",   parse_object},
	{"action",   parse_action},
	{"status",   parse_status},
	{"if",       parse_if},
	{"do",       parse_do},
	{"system",   parse_system},
};

struct setting {
	const char *keyword;
	// A pointer to member, so that one loop in parse_line serves every setting.
	std::uint8_t Database::*value;
	int largest;
};

constexpr setting settings[] = {
	{"portable",     &Database::portable,     255},
	{"text-color",   &Database::text_color,   15},
	{"screen-color", &Database::screen_color, 15},
	{"border-color", &Database::border_color, 15},
};

void parse_line(Source &s, std::string_view line)
{
	std::string_view rest = line;
	std::string_view keyword = field(rest);
	if (keyword.empty() || keyword[0] == '#')
		return;
	if (keyword[0] == '+') {
		if (s.text == nullptr)
			fail(s, "a '+' line continues a text, and there is none above it");
		// Drops the end mark so that the text can grow: "You are" and a line "+  here" join with
		// one blank as "You are here", and the mark goes back on at the end.
		s.text->pop_back();
		*s.text = *s.text + chars(" ") + characters(s, line.substr(line.find('+') + 1)) + Bytes{end_mark};
		return;
	}
	// A "+" line after an exit or entry line is thus refused, while blank and comment lines, which
	// returned above, leave a text open.
	s.text = nullptr;
	for (const setting &o : settings)
		if (keyword == o.keyword) {
			std::uint8_t n = number(s, field(rest), o.keyword);
			no_more(s, rest);
			if (n > o.largest)
				fail(s, std::string(keyword) + " runs from 0 to " + std::to_string(o.largest));
			s.db.*o.value = n;
			return;
		}
	for (const line_kind &k : line_kinds)
		if (keyword == k.keyword) {
			k.parse(s, rest);
			return;
		}
	fail(s, "unknown line kind '" + std::string(keyword) + "'");
}

}

Database parse_game(std::istream &in, const std::string &name)
{
	Source s;
	s.name = name;
	// Drops any words a new Database starts with, so that the final check sees the source's alone.
	s.db.vocabulary.clear();
	for (std::string line; std::getline(in, line);) {
		s.line++;
		// getline leaves the CR of a CR LF ending, which would otherwise count as part of the last
		// field or text.
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		parse_line(s, line);
	}
	if (s.db.vocabulary.empty() || s.db.vocabulary.back().number != 255)
		fail(s, "the vocabulary does not end with a word numbered 255");
	return s.db;
}

Database read_game(const std::string &path)
{
	std::ifstream in(path);
	if (!in)
		throw std::runtime_error(path + ": cannot open");
	return parse_game(in, path);
}

}
