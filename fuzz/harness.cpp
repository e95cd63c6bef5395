// The fuzz target: the whole program, in process, on one database per
// input (seed.h gives the input's form). A run that ends with a failure is
// an expected outcome. Besides what the sanitizers and libFuzzer catch
// (faults, undefined operations, leaks, slow runs, memory), a finding is a
// run whose ending breaks the program's promise: status 0 after the banner
// and "Done.", or status 1 after exactly one failure message.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../src/format/reader.h"
#include "../src/format/titles.h"
#include "../src/game/game_source.h"
#include "../src/game/place.h"
#include "../src/image/archive.h"
#include "../src/image/digest.h"
#include "../src/image/image.h"
#include "../src/listing/listing.h"
#include "../src/lsp/lsp.h"
#include "../src/writer/output.h"
#include "dot_reader.h"
#include "json_reader.h"
#include "page_reader.h"
#include "run_ended.h"
#include "seed.h"

int morvel_main(int argc, char **argv);

namespace {

// A listing of a 64 KiB image can rightly run to gigabytes (thousands of
// entries sharing one long list). Past this bound the sink refuses, as a
// full disk would, so the run ends with "Cannot write listing". Building
// back a source of a megabyte took a third of a second under the
// sanitizers; on a corpus the fuzzer grew, the source views took a third
// of the time at 1 MiB and a quarter of that at 256 KiB.
constexpr std::size_t output_bound = std::size_t{1} << 18;

// Where the run's standard output and standard error go instead.
struct sink {
	std::size_t limit; // 0: takes everything
	bool keep;         // keeps the text, not only its length
	std::size_t written = 0;
	bool refused = false;
	std::string text;
};

ssize_t sink_write(void *cookie, const char *bytes, std::size_t size)
{
	sink &s = *static_cast<sink *>(cookie);
	// A refusal is told by writing nothing: a negative count, which a
	// cookie's write must never return, can pass for success in stdio,
	// and the run would then go on listing into nothing.
	if (s.limit != 0 && s.written + size > s.limit) {
		s.refused = true;
		errno = EFBIG;
		return 0;
	}
	s.written += size;
	if (s.keep)
		s.text.append(bytes, size);
	return static_cast<ssize_t>(size);
}

std::FILE *open_sink(sink &s)
{
	cookie_io_functions_t io{};
	io.write = sink_write;
	std::FILE *stream = fopencookie(&s, "w", io);
	if (stream == nullptr)
		std::abort();
	return stream;
}

// The input file lives in memory and is opened by its /proc name, the way
// the program opens any path.
int input_fd = -1;
char input_path[64];

builder::Bytes input_file; // what the input path holds

void write_input(const builder::Bytes &file)
{
	input_file = file;
	std::size_t done = 0;
	while (done < file.size()) {
		ssize_t n = pwrite(input_fd, file.data() + done, file.size() - done, static_cast<off_t>(done));
		if (n <= 0)
			std::abort();
		done += static_cast<std::size_t>(n);
	}
	if (ftruncate(input_fd, static_cast<off_t>(file.size())) != 0)
		std::abort();
}

// For a piped run the memory file's descriptor is taken over by a pipe
// holding the file, so that the path, and with it the banner, stays the
// same. False when the file does not fit in the pipe.
int saved_input_fd = -1;

bool pipe_input(const builder::Bytes &file)
{
	int ends[2];
	if (pipe(ends) != 0)
		std::abort();
	bool fits = fcntl(ends[1], F_SETPIPE_SZ, 1 << 20) >= static_cast<int>(file.size());
	for (std::size_t done = 0; fits && done < file.size();) {
		ssize_t n = write(ends[1], file.data() + done, file.size() - done);
		if (n <= 0)
			std::abort();
		done += static_cast<std::size_t>(n);
	}
	close(ends[1]);
	if (fits && dup2(ends[0], input_fd) < 0)
		std::abort();
	close(ends[0]);
	return fits;
}

void unpipe_input()
{
	if (dup2(saved_input_fd, input_fd) < 0)
		std::abort();
}

// Everything a run sets up and would leave to the end of the process.
void release_run()
{
	release_image();
	for (voc_entry &e : Voc)
		e = voc_entry{};
}

constexpr const char *early_failures[] = {
	"No input file", "Unable to load file", "Cannot read block in file", "Invalid ADVENTUREWRITER file",
	"Out of memory",
};

// An early failure, or one of an archive's, which come before the banner too.
bool early_failure(const std::string &err)
{
	for (const char *message : early_failures)
		if (err == std::string(message) + "\n")
			return true;
	constexpr const char *archive_failures[] = {"Damaged archive: ", "Member ", "Archive holds ",
	                                            "Archive expands past "};
	for (const char *start : archive_failures)
		if (err.starts_with(start) && err.ends_with("\n"))
			return true;
	return false;
}

// The input as the banner names it: the path, or its member ARCHIVE:MEMBER.
std::string shown_input()
{
	std::string path = input_path;
	if (input_name != nullptr && std::string(input_name).starts_with(path + ":"))
		return input_name;
	return path;
}

std::string banner(int width)
{
	return banner_text(shown_input().c_str(), width);
}

// Failures before the banner leave standard output empty; after it, the
// only failures are a read outside the image and a refused write. A width
// of 0 accepts either variant's banner.
bool ended_as_promised(int status, const sink &out, bool refused, const std::string &err, int width)
{
	auto after_banner = [&](const std::string &tail) {
		return (width != 40 && err == banner(80) + tail) || (width != 80 && err == banner(40) + tail);
	};
	if (status == 0)
		return !refused && after_banner("Done.\n");
	if (status != 1)
		return false;
	if (early_failure(err))
		return out.written == 0;
	// A fault met while the rest of the listing waited in the buffer is
	// the first failure, even when writing that rest is then refused.
	if (refused)
		return after_banner("Cannot write listing\n") || after_banner("Out-of-range pointer offset\n");
	return after_banner("Out-of-range pointer offset\n");
}

// A view writes nothing to standard error but one line per table it could
// not read to its end; its standard output must parse in its own format.
bool view_ended_as_promised(int status, const sink &out, bool refused, const std::string &err,
                            bool (*parses)(const std::string &))
{
	if (early_failure(err))
		return status == 1 && out.written == 0;
	if (refused)
		return status == 1 && err.ends_with("Cannot write listing\n");
	std::size_t at = 0;
	while (at < err.size()) {
		std::size_t end = err.find('\n', at);
		if (end == std::string::npos ||
		    !err.substr(at, end - at).starts_with("Out-of-range pointer offset in "))
			return false;
		at = end + 1;
	}
	return status == (err.empty() ? 0 : 1) && parses(out.text);
}

// What each view's run must end as: its option, and the check of its
// ending and its standard output. By the input's view bits; a row without
// an option is the listing.
struct view_row {
	const char *option;
	bool (*promised)(int status, const sink &out, bool refused, const std::string &err);
};

bool json_promised(int status, const sink &out, bool refused, const std::string &err)
{
	return view_ended_as_promised(status, out, refused, err, json_parses);
}

bool map_promised(int status, const sink &out, bool refused, const std::string &err)
{
	return view_ended_as_promised(status, out, refused, err, dot_parses);
}

bool html_promised(int status, const sink &out, bool refused, const std::string &err)
{
	return view_ended_as_promised(status, out, refused, err, html_parses);
}

// The checker's findings: lines "FILE:TABLE:ITEM: what is wrong", FILE as
// the banner shows the input, TABLE a key of the JSON document, ITEM a
// number or, in colors, a colour's key. Findings give status 1 even when
// standard error is empty.
bool finding_line(const std::string &line)
{
	static const std::set<std::string> keys = [] {
		std::set<std::string> all;
		for (const table_row &t : tables)
			all.insert(t.key);
		return all;
	}();
	static const std::set<std::string> colour_keys = {"text", "screen", "border"};
	std::string file = last_component(shown_input().c_str());
	if (!line.starts_with(file + ":"))
		return false;
	std::size_t table_end = line.find(':', file.size() + 1);
	if (table_end == std::string::npos)
		return false;
	std::string table = line.substr(file.size() + 1, table_end - file.size() - 1);
	std::size_t item_end = line.find(": ", table_end + 1);
	if (keys.count(table) == 0 || item_end == std::string::npos || item_end + 2 == line.size())
		return false;
	std::string item = line.substr(table_end + 1, item_end - table_end - 1);
	if (table == "colors")
		return colour_keys.count(item) == 1;
	return !item.empty() && item.size() <= 10 &&
	       std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool findings_parse(const std::string &text)
{
	std::size_t at = 0;
	while (at < text.size()) {
		std::size_t end = text.find('\n', at);
		if (end == std::string::npos || !finding_line(text.substr(at, end - at)))
			return false;
		at = end + 1;
	}
	return true;
}

// Each fault told on standard error is also a finding.
std::size_t count_of(const std::string &text, const std::string &part)
{
	std::size_t n = 0;
	for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		n++;
	return n;
}

// A text shown on a terminal as it stands: valid UTF-8 without a control
// character, C1 (U+0080 to U+009F) included.
bool shows_safely(std::string_view text)
{
	for (std::size_t k = 0; k < text.size();) {
		unsigned c = static_cast<unsigned char>(text[k]);
		std::size_t length = c < 0x80                 ? 1
		                     : c >= 0xc2 && c <= 0xdf ? 2
		                     : c >= 0xe0 && c <= 0xef ? 3
		                     : c >= 0xf0 && c <= 0xf4 ? 4
		                                              : 0;
		if (length == 0 || k + length > text.size() || c < 0x20 || c == 0x7f)
			return false;
		for (std::size_t j = 1; j < length; j++)
			if ((static_cast<unsigned char>(text[k + j]) & 0xc0) != 0x80)
				return false;
		if (c == 0xc2 && static_cast<unsigned char>(text[k + 1]) < 0xa0)
			return false;
		k += length;
	}
	return true;
}

// A finding of a source: "PATH:LINE:COLUMN: TEXT", both numbers from 1.
bool source_finding_line(const std::string &line)
{
	std::string head = std::string(input_path) + ":";
	if (!line.starts_with(head))
		return false;
	std::size_t at = head.size();
	for (int k = 0; k < 2; k++) {
		std::size_t end = line.find(':', at);
		if (end == std::string::npos || end == at || end - at > 10 || line[at] == '0' ||
		    !std::all_of(line.begin() + static_cast<std::ptrdiff_t>(at),
		                 line.begin() + static_cast<std::ptrdiff_t>(end),
		                 [](char c) { return c >= '0' && c <= '9'; }))
			return false;
		at = end + 1;
	}
	return line.size() > at + 1 && line[at] == ' ' && shows_safely(std::string_view(line).substr(at + 1));
}

// The check of a source: only findings on standard output, status 0 only
// without any.
bool source_check_promised(int status, const sink &out, bool refused, const std::string &err)
{
	if (refused)
		return status == 1 && err.ends_with("Cannot write listing\n");
	std::size_t at = 0;
	while (at < out.text.size()) {
		std::size_t end = out.text.find('\n', at);
		if (end == std::string::npos || !source_finding_line(out.text.substr(at, end - at)))
			return false;
		at = end + 1;
	}
	return err.empty() && status == (out.text.empty() ? 0 : 1);
}

bool check_promised(int status, const sink &out, bool refused, const std::string &err)
{
	// A file without the signature may be read as a source.
	if (!signed_bytes(std::string_view(reinterpret_cast<const char *>(input_file.data()), input_file.size())) &&
	    source_check_promised(status, out, refused, err))
		return true;
	bool found = !out.text.empty();
	if (status == 1 && found && err.empty() && !refused)
		return findings_parse(out.text);
	if (!view_ended_as_promised(status, out, refused, err, findings_parse) || (status == 0 && found))
		return false;
	return refused || count_of(out.text, ": Out-of-range pointer offset at image offset ") ==
	                          count_of(err, "Out-of-range pointer offset in ");
}

bool source_promised(int status, const sink &out, bool refused, const std::string &err);

// clang-format off
constexpr view_row view_rows[seed::view_count] = {
	{nullptr,    nullptr},         // listing
	{"--json",   json_promised},
	{"--map",    map_promised},
	{nullptr,    nullptr},         // the json and map bits together: listed, as older seeds have it
	{"--source", source_promised},
	{"--check",  check_promised},
	{"--html",   html_promised},   // without the map: dot is far too slow for a fuzzer
	{nullptr,    nullptr},         // the parser on its own: no run of the program
};
// clang-format on

// The source with every item named, for the parser's round through it.
constexpr view_row named_source = {"--source", source_promised};

// The program's own main, renamed in this build; a failure unwinds to here.
int run(const view_row &how, bool with_inverse)
{
	static char name[] = "morvel", inverse[] = "-i", compass[] = "--compass", salvage[] = "--salvage";
	static char names[] = "--names";
	static char words[sizeof dot::given_compass];
	char *argv[] = {name, nullptr, nullptr, nullptr, nullptr, nullptr};
	int argc = 2;
	argv[1] = input_path;
	if (how.option != nullptr || with_inverse) {
		argv[1] = how.option != nullptr ? const_cast<char *>(how.option) : inverse;
		argv[2] = input_path;
		argc = 3;
	}
	if (&how == &named_source) {
		argv[2] = names;
		argv[3] = input_path;
		argc = 4;
	} else if (with_inverse && how.promised == source_promised) {
		argv[2] = salvage;
		argv[3] = input_path;
		argc = 4;
	}
	bool given = with_inverse && how.promised == map_promised;
	if (given) {
		std::memcpy(words, dot::given_compass, sizeof words);
		argv[3] = compass;
		argv[4] = words;
		argc = 5;
	}
	try {
		return morvel_main(argc, argv);
	} catch (const run_ended &end) {
		return end.status;
	}
}

// One run of the program on the input file as it stands, its streams
// caught; the listing's text is kept only when asked.
struct outcome {
	int status;
	sink out, err;
};

outcome run_caught(const view_row &how, bool with_inverse, bool keep)
{
	outcome o{0, {output_bound, keep, 0, false, {}}, {0, true, 0, false, {}}};
	std::FILE *real_out = stdout, *real_err = stderr;
	stdout = open_sink(o.out);
	stderr = open_sink(o.err);
	o.status = run(how, with_inverse);
	std::fclose(stdout);
	std::fclose(stderr);
	stdout = real_out;
	stderr = real_err;
	release_run();
	return o;
}

// A file that the program reads whole: its JSON export has no fault, as
// far as the output bound lets it go.
bool sound(const builder::Bytes &file)
{
	write_input(file);
	outcome o = run_caught(view_rows[1], false, false);
	if (o.out.refused)
		return o.err.text.find("Out-of-range") == std::string::npos;
	return o.status == 0 && o.err.text.empty();
}

// Places db onto the input file as it stands; false when the input itself
// stopped the build.
bool place_onto_input(const builder::Database &db, bool compact, builder::placement &placed, bool &fits)
{
	try {
		fits = builder::place_database(db, input_path, placed, nullptr, compact);
	} catch (const run_ended &) {
		std::fprintf(stderr, "morvel_fuzz: the input stopped its own build\n");
		release_run();
		return false;
	}
	release_run();
	return true;
}

// Its first stored message one character longer, which moves it into free
// room of the image or to its end.
bool grow_first_text(builder::Database &db)
{
	for (builder::Bytes &text : db.messages)
		if (!text.empty()) {
			text.insert(text.begin(), builder::chars("x").front());
			return true;
		}
	return false;
}

// The source of a file that reads without a fault builds back onto that
// file byte for byte; the source of a damaged one builds a sound file, or
// is too large for the game addresses once its placeholders are in. Laid
// out afresh with --compact, or with a text grown, what fits is sound.
// The EDT file a run read: the input, or the one member of an archive.
builder::Bytes file_read(const builder::Bytes &input)
{
	if (shown_input() == input_path)
		return input;
	builder::Bytes member;
	std::string why;
	read_members(
		{input.data(), input.size(), -1}, nullptr,
		[&member](const std::string &, std::vector<std::uint8_t> &bytes) { member = bytes; }, why);
	return member;
}

bool source_builds_back(bool faultless, const std::string &source)
{
	builder::Bytes original = input_file, read = file_read(original);
	builder::Database db;
	try {
		db = builder::parse_game(std::string_view(source), "source");
	} catch (const std::exception &e) {
		std::fprintf(stderr, "morvel_fuzz: the source does not parse:\n%s\n", e.what());
		return false;
	}
	builder::placement placed;
	bool fits = false;
	if (!place_onto_input(db, false, placed, fits))
		return false;
	if (faultless && !(fits && placed.file == read)) {
		std::fprintf(stderr, "morvel_fuzz: the source does not build back to the input\n");
		return false;
	}
	if (!faultless && fits && !sound(placed.file)) {
		std::fprintf(stderr, "morvel_fuzz: the repaired file is not sound\n");
		return false;
	}
	write_input(original);
	if (!faultless)
		return true;
	// Each input lays its database out once more, by its size afresh or
	// with a text grown, so that a run builds twice and not three times.
	if (original.size() % 2 == 0) {
		if (!place_onto_input(db, true, placed, fits))
			return false;
		if (fits && !sound(placed.file)) {
			std::fprintf(stderr, "morvel_fuzz: the file laid out afresh is not sound\n");
			return false;
		}
		write_input(original);
		return true;
	}
	if (!grow_first_text(db))
		return true;
	if (!place_onto_input(db, false, placed, fits))
		return false;
	if (fits && !sound(placed.file)) {
		std::fprintf(stderr, "morvel_fuzz: the file with a text grown is not sound\n");
		return false;
	}
	write_input(original);
	return true;
}

bool source_promised(int status, const sink &out, bool refused, const std::string &err)
{
	if (!view_ended_as_promised(status, out, refused, err, [](const std::string &) { return true; }))
		return false;
	if (refused || (status == 1 && out.written == 0))
		return true;
	return source_builds_back(status == 0, out.text);
}

// With --salvage a source written is a success, faults or none, and a file
// without an editor's signature is one line of its size and digest.
bool salvage_promised(int status, const sink &out, bool refused, const std::string &err)
{
	if (refused || out.written == 0)
		return source_promised(status, out, refused, err);
	std::string_view bytes(reinterpret_cast<const char *>(input_file.data()), input_file.size());
	std::string other = std::string("# ") + last_component(input_path) +
	                    " is not an editor file: " + std::to_string(input_file.size()) + " bytes, SHA-256 " +
	                    sha256_hex(bytes) + "\n";
	if (out.text == other)
		return status == 0 && err.empty();
	return status == 0 && source_promised(err.empty() ? 0 : 1, out, refused, err);
}

// A source that parses lays out (unless too large) as a database whose
// own source parses back to the same tables.
bool parser_promised(const builder::Bytes &text, const builder::Variant &v)
{
	if (std::find(text.begin(), text.end(), 0) == text.end()) {
		write_input(text);
		outcome checked = run_caught(view_rows[5], false, true);
		if (!source_check_promised(checked.status, checked.out, checked.out.refused, checked.err.text)) {
			std::fprintf(stderr,
			             "morvel_fuzz: the check of a source ended with status %d, its output:\n%s\n"
			             "its standard error:\n%s\n",
			             checked.status, checked.out.text.c_str(), checked.err.text.c_str());
			return false;
		}
	}
	builder::Database db, again;
	builder::Bytes image;
	try {
		db = builder::parse_game(std::string_view(reinterpret_cast<const char *>(text.data()), text.size()),
		                         "s");
		image = builder::lay_out(db, v);
	} catch (const std::exception &) {
		return true;
	}
	write_input(builder::edt_file(image, v));
	// Written plain or, for every other input by its size, with names,
	// every reference by name: either says the same.
	bool with_names = text.size() % 2 == 1;
	outcome o = run_caught(with_names ? named_source : view_rows[4], false, true);
	if (o.out.refused)
		return true;
	try {
		again = builder::parse_game(std::string_view(o.out.text), "again");
	} catch (const std::exception &e) {
		std::fprintf(stderr, "morvel_fuzz: the source%s of a parsed source does not parse:\n%s\n",
		             with_names ? " with names" : "", e.what());
		return false;
	}
	for (int t = 0; t < builder::table_count; t++)
		if (!builder::same_table(db, again, t)) {
			std::fprintf(stderr, "morvel_fuzz: table %d differs after a round through the source%s\n", t,
			             with_names ? " with names" : "");
			return false;
		}
	return o.status == 0 && o.err.text.empty();
}

// The language server on a client's bytes: whatever they are, it writes
// nothing but framed JSON-RPC 2.0 messages, nothing on standard error, and
// ends with 0 or 1 (or at the output bound, as a full pipe would end it).
std::size_t read_memory(void *context, char *into, std::size_t most)
{
	auto &left = *static_cast<std::string_view *>(context);
	std::size_t n = std::min(most, left.size());
	std::memcpy(into, left.data(), n);
	left.remove_prefix(n);
	return n;
}

bool lsp_promised(const std::string &input)
{
	std::string_view left = input;
	lsp::stream_in in{read_memory, &left, {}, 0, false, false};
	sink out{output_bound, true, 0, false, {}}, err{0, true, 0, false, {}};
	std::FILE *real_out = stdout, *real_err = stderr;
	stdout = open_sink(out);
	stderr = open_sink(err);
	int status;
	try {
		status = serve_lsp(in);
	} catch (const run_ended &end) {
		status = end.status;
	}
	out_drain();
	std::fclose(stdout);
	std::fclose(stderr);
	stdout = real_out;
	stderr = real_err;
	if (out.refused)
		return true;
	if ((status != 0 && status != 1) || !err.text.empty() || !frames_parse(out.text)) {
		std::fprintf(stderr, "morvel_fuzz: the server ended with status %d; its standard error:\n%s\n", status,
		             err.text.c_str());
		return false;
	}
	return true;
}

// A session about one document: opened, asked about at positions all
// through it, changed by a range, asked again, closed.
std::string document_session(const builder::Bytes &whole)
{
	// Thirty-odd questions about a document of every line a fuzzer makes can
	// answer megabytes (every use of a word named thousands of times); the
	// first 16 KiB reach every path of the handling within the time a run has.
	const builder::Bytes text(
		whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(whole.size(), 16384)));
	std::string session;
	int id = 1;
	auto add = [&](const char *method, nlohmann::json params) {
		nlohmann::json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
		if (std::strncmp(method, "textDocument/did", 16) != 0)
			m["id"] = id++;
		std::string body = m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
		session += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
	};
	const nlohmann::json doc = {{"uri", "file:///f.game"}};
	add("initialize", {{"capabilities", nlohmann::json::object()}});
	add("textDocument/didOpen",
	    {{"textDocument",
	      {{"uri", "file:///f.game"}, {"version", 1}, {"text", std::string(text.begin(), text.end())}}}});
	std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
	const char *asks[] = {"textDocument/hover", "textDocument/definition", "textDocument/references",
	                      "textDocument/completion"};
	for (int round = 0; round < 2; round++) {
		for (std::size_t k = 0; k < 16; k++) {
			nlohmann::json at = {{"textDocument", doc},
			                     {"position", {{"line", k * lines / 16}, {"character", k % 8 * 2}}},
			                     {"context", {{"includeDeclaration", true}}}};
			add(asks[k % 4], at);
		}
		add("textDocument/documentSymbol", {{"textDocument", doc}});
		nlohmann::json from = {{"line", lines / 3}, {"character", 1}},
			       to = {{"line", lines / 2}, {"character", 3}};
		add("textDocument/didChange",
		    {{"textDocument", {{"uri", "file:///f.game"}, {"version", 2}}},
		     {"contentChanges", {{{"range", {{"start", from}, {"end", to}}}, {"text", "do x\n"}}}}});
	}
	add("textDocument/didClose", {{"textDocument", doc}});
	add("shutdown", nullptr);
	add("exit", nullptr);
	return session;
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	input_fd = memfd_create("morvel-input", 0);
	saved_input_fd = input_fd < 0 ? -1 : dup(input_fd);
	if (input_fd < 0 || saved_input_fd < 0)
		std::abort();
	std::snprintf(input_path, sizeof input_path, "/proc/self/fd/%d", input_fd);
	setenv("MORVEL_NO_MAP", "1", 1);
	// A bomb of a few bytes expands at some 100 MiB a second: within the
	// second a run has, as is the whole program's bound within a user's.
	archive_limit = std::uint64_t{16} << 20;
	// A few bytes of xz, lzma, zstd or 7z declare a window of 32 MiB and more,
	// which the library allocates whole, over the harness's bound on one
	// allocation; the reading of members is the same for every format.
	archive_declared_windows = false;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	std::uint8_t options = size > 0 ? data[0] : 0;
	builder::Bytes rest(data + (size > 0 ? 1 : 0), data + size);
	const builder::Variant &v = options & seed::edt40_bit ? builder::edt40 : builder::edt80;
	bool raw = options & seed::raw_bit;
	if (options == seed::lsp_bit || options == seed::lsp_document) {
		if (!lsp_promised(options == seed::lsp_bit ? std::string(rest.begin(), rest.end())
		                                           : document_session(rest)))
			std::abort();
		return 0;
	}
	if ((options & seed::parser_view) == seed::parser_view) {
		if (!parser_promised(rest, v))
			std::abort();
		return 0;
	}
	const builder::Bytes file = raw ? rest : builder::edt_file(rest, v);
	write_input(file);

	const view_row &how = view_rows[options >> seed::view_shift & (seed::view_count - 1)];
	bool listing = how.option == nullptr, piped = options & seed::piped_bit;
	bool with_inverse = options & seed::inverse_bit;
	outcome o = run_caught(how, with_inverse, !listing || piped);

	auto promise = with_inverse && how.promised == source_promised ? salvage_promised : how.promised;
	bool promised = listing ? ended_as_promised(o.status, o.out, o.out.refused, o.err.text, raw ? 0 : v.width)
	                        : promise(o.status, o.out, o.out.refused, o.err.text);
	if (!promised) {
		std::fprintf(stderr,
		             "morvel_fuzz: the run ended with status %d after %zu bytes of listing%s;"
		             " its standard error:\n%s\n",
		             o.status, o.out.written, o.out.refused ? " (bound reached)" : "", o.err.text.c_str());
		std::abort();
	}
	if (piped && pipe_input(file)) {
		outcome p = run_caught(how, with_inverse, true);
		unpipe_input();
		if (p.status != o.status || p.out.text != o.out.text || p.err.text != o.err.text) {
			std::fprintf(stderr,
			             "morvel_fuzz: through a pipe the run ended with status %d after %zu bytes"
			             " of listing, from the file with status %d after %zu; its standard error:\n%s\n",
			             p.status, p.out.written, o.status, o.out.written, p.err.text.c_str());
			std::abort();
		}
	}
	return 0;
}
