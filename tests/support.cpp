/*
 * Starts the built morvel program in child processes, collects what it writes and how it ends, and
 * checks that its views of one database agree. A run passes from a Launch through spawn_morvel to
 * wait_morvel, and the captured files are then read back into a Result. list_image builds on this:
 * a listing that ends with status 0 is also compared with the JSON document and passed to
 * expect_identity, which rebuilds the file from its source. These steps share one scratch folder
 * with fixed file names, so runs in the same folder must follow one another. The functions at the
 * end cut listings into sections and compose expected results.
 */
#include "support.h"

#include "../fuzz/seed.h"
#include "../src/game/game_source.h"
#include "json_render.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

bool operator==(const Result &a, const Result &b)
{
	return a.out == b.out && a.err == b.err && a.status == b.status;
}

void PrintTo(const Result &r, std::ostream *os)
{
	*os << "status " << r.status << "\n--- stdout ---\n" << r.out << "\n--- stderr ---\n" << r.err;
}

Scratch::Scratch()
{
	const char *tmp = std::getenv("TMPDIR");
	std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/morvel-test-XXXXXX";
	// mkdtemp writes the unique name over the X's in place, so it needs a writable string, and dir
	// can be taken from it only afterwards.
	if (mkdtemp(pattern.data()) == nullptr)
		throw std::runtime_error("cannot make a scratch folder");
	dir = pattern;
}

Scratch::~Scratch()
{
	// With an error code to fill, remove_all reports a folder it cannot remove there; an exception
	// leaving a destructor would end the test program.
	std::error_code ignored;
	std::filesystem::remove_all(dir, ignored);
}

std::string read_file(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		throw std::runtime_error("cannot read " + path);
	std::ostringstream all;
	// An empty file inserts nothing and sets the fail bit of the string stream, not of the file;
	// str() still gives the empty string, so an empty file is no error.
	all << in.rdbuf();
	return all.str();
}

int open_output(const std::string &path)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (fd < 0)
		throw std::runtime_error("cannot write " + path);
	return fd;
}

int spawn_morvel(const Launch &l, const std::function<void()> &prepare)
{
	// The pointers refer to the strings in l.args, which outlive the exec. execv takes pointers to
	// non-const characters but does not change them, hence the casts.
	std::vector<char *> argv{const_cast<char *>("morvel")};
	for (const std::string &a : l.args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	pid_t pid = fork();
	if (pid < 0)
		throw std::runtime_error("cannot fork");
	if (pid != 0)
		return pid;
	// From here on this is the child. It leaves by _exit, so that it neither runs the test
	// program's exit handlers nor flushes its copied buffers a second time; status 127 marks a
	// failed start.
	if (!l.dir.empty() && chdir(l.dir.c_str()) != 0)
		_exit(127);
	const int given[3] = {l.in, l.out, l.err};
	// dup2 does not carry the close-on-exec flag over, so the program keeps streams 0 to 2 while
	// originals opened with the flag close at the exec.
	for (int k = 0; k < 3; k++)
		if (given[k] >= 0 && dup2(given[k], k) < 0)
			_exit(127);
	if (l.close_out)
		close(1);
	// 64 MiB for a written file and 30 seconds of processor time, not of elapsed time. Soft and
	// hard limits are equal and pass through the exec to the program.
	rlimit output{64 << 20, 64 << 20}, cpu{30, 30}, memory{l.memory, l.memory};
	setrlimit(RLIMIT_FSIZE, &output);
	setrlimit(RLIMIT_CPU, &cpu);
	if (l.memory != 0 && setrlimit(RLIMIT_AS, &memory) != 0)
		_exit(127);
	// An ignored signal stays ignored across an exec, and the test program may itself be ignoring
	// SIGPIPE, so the child sets the choice either way.
	std::signal(SIGPIPE, l.ignore_sigpipe ? SIG_IGN : SIG_DFL);
	// prepare comes after the folder, the streams and the limits are set, since a child that has
	// dropped its rights might no longer be able to enter the folder.
	if (prepare)
		prepare();
	execv(l.binary.empty() ? MORVEL_BINARY : l.binary.c_str(), argv.data());
	_exit(127);
}

Result run_on_terminal(const Scratch &where, const std::vector<std::string> &args, int stream)
{
	termios raw{};
	cfmakeraw(&raw);
	int terminal = -1, slave = -1;
	if (openpty(&terminal, &slave, nullptr, &raw, nullptr) != 0)
		throw std::runtime_error("cannot open a pseudo-terminal");
	// openpty sets no close-on-exec flag. With it set on both ends, the program holds the terminal
	// only through its standard streams.
	fcntl(terminal, F_SETFD, FD_CLOEXEC);
	fcntl(slave, F_SETFD, FD_CLOEXEC);
	std::string file = where.path(stream == 1 ? ".stderr" : ".stdout");
	int other = open_output(file);
	Launch l{args, where.dir, -1, stream == 1 ? slave : other, stream == 1 ? other : slave};
	if (stream == 1)
		l.in = slave;
	int pid = spawn_morvel(l);
	// The read loop ends once no copy of this end is open; one kept here would leave it waiting
	// for ever.
	close(slave);
	close(other);
	std::string shown;
	char bytes[4096];
	// The terminal is drained before the wait, because its buffer is small: a program with more to
	// write blocks until someone reads, and waiting first would hang both.
	for (;;) {
		ssize_t n = read(terminal, bytes, sizeof bytes);
		if (n > 0)
			shown.append(bytes, static_cast<std::size_t>(n));
		else if (n < 0 && errno == EINTR)
			continue;
		else
			break; // EIO once the program has closed its end
	}
	close(terminal);
	int status = wait_morvel(pid);
	if (stream == 1)
		return {shown, read_file(file), status};
	return {read_file(file), shown, status};
}

int wait_morvel(int pid)
{
	int status = 0;
	while (waitpid(pid, &status, 0) < 0)
		if (errno != EINTR)
			throw std::runtime_error("cannot wait for morvel");
	// A run ended by signal 9 gives 137.
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

// Runs with both streams in files of the folder and removes these once read, so that the folder is
// left without them for the next run. An empty binary means the build's own.
Result run_in(const Scratch &where, const std::vector<std::string> &args, const std::string &binary,
              const std::function<void()> &prepare)
{
	std::string out = where.path(".stdout"), err = where.path(".stderr");
	Launch l{args, where.dir, -1, open_output(out), open_output(err)};
	l.binary = binary;
	int pid = spawn_morvel(l, prepare);
	close(l.out);
	close(l.err);
	int status = wait_morvel(pid);
	Result r{read_file(out), read_file(err), status};
	std::filesystem::remove(out);
	std::filesystem::remove(err);
	return r;
}

}

Result run_morvel(const Scratch &where, const std::vector<std::string> &args)
{
	return run_in(where, args, "", {});
}

std::string program_copy(const Scratch &where)
{
	std::string copy = where.path("morvel");
	// The copy is made once for a folder; later calls reuse it.
	if (!std::filesystem::exists(copy)) {
		std::filesystem::copy_file(MORVEL_BINARY, copy);
		if (chmod(copy.c_str(), 0755) != 0)
			throw std::runtime_error("cannot make the program's copy runnable");
	}
	return copy;
}

void become_nobody()
{
	// The group goes first: once the user is no longer root, the process may not change its group.
	// Status 126 tells this failure from the 127 of a failed start.
	if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
		_exit(126);
}

Result run_morvel_as_nobody(const Scratch &where, const std::vector<std::string> &args)
{
	// The copy is made here in the parent, still with its full rights; only the child gives them
	// up.
	return run_in(where, args, program_copy(where), become_nobody);
}

Result run_view(const std::string &option, std::uint8_t view, const Bytes &image, const Variant &v)
{
	Scratch s;
	write_file(s.path(v.file_name), edt_file(image, v));
	seed::keep_if_asked(image, v, view);
	return run_morvel(s, {option, v.file_name});
}

Export export_file(const Scratch &where, const std::string &name)
{
	Export e{run_morvel(where, {"--json", name}), {}, false};
	// With exceptions turned off, a document that does not parse yields a discarded value, which
	// callers must test before they use it.
	e.doc = nlohmann::json::parse(e.run.out, nullptr, false);
	std::string doc = where.path(".document");
	write_file(doc, Bytes(e.run.out.begin(), e.run.out.end()));
	// A python3 that cannot be run also gives a status other than 0 and so counts as a rejection.
	e.independent = std::system(("python3 -m json.tool '" + doc + "' >/dev/null").c_str()) == 0;
	std::filesystem::remove(doc);
	return e;
}

Result list_image(const Bytes &image, const Variant &v, bool inverse)
{
	Scratch s;
	write_file(s.path(v.file_name), edt_file(image, v));
	// The image is offered as a seed for each view before the run, so keeping it does not depend
	// on how the run ends.
	seed::keep_if_asked(image, v, inverse ? seed::inverse_bit : 0);
	seed::keep_if_asked(image, v, seed::json_bit);
	seed::keep_if_asked(image, v, seed::map_bit);
	seed::keep_if_asked(image, v, seed::check_view);
	seed::keep_if_asked(image, v, seed::html_view);
	seed::keep_if_asked(image, v, seed::source_view);
	Result r = run_morvel(s, inverse ? std::vector<std::string>{"-i", v.file_name}
	                                 : std::vector<std::string>{v.file_name});
	// A listing that stopped early is returned as it is; the checks below hold for complete ones
	// only.
	if (r.status != 0)
		return r;
	Export e = export_file(s, v.file_name);
	EXPECT_EQ(e.run.err, "");
	EXPECT_EQ(e.run.status, 0);
	EXPECT_TRUE(e.independent) << "an independent parser rejects the JSON document";
	if (!e.doc.is_discarded())
		EXPECT_EQ(render_listing(e.doc, inverse), r.out) << "the JSON document does not give the listing back";
	else
		ADD_FAILURE() << "the JSON document does not parse";
	expect_identity(s, v.file_name);
	return r;
}

std::vector<std::string> text_lines(const std::string &text)
{
	std::vector<std::string> lines;
	// A final newline opens no further line: "a\n\nb\n" gives "a", "" and "b", and an empty text
	// gives no lines.
	for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
		end = text.find('\n', at);
		end = end == std::string::npos ? text.size() : end;
		lines.push_back(text.substr(at, end - at));
	}
	return lines;
}

Result without_warnings(Result r)
{
	std::string err;
	for (const std::string &line : text_lines(r.err))
		if (line.find(": warning: ") == std::string::npos)
			err += line + "\n";
	r.err = err;
	return r;
}

namespace {

// The item each line of a source belongs to, named as the database check
// names it: "movement:3" for an exit of location 3.
std::map<int, std::string> items_by_line(const ParsedSource &p)
{
	std::map<int, std::string> items;
	const std::pair<const char *, const Field *> settings[] = {
		{"colors:text", &p.places.text_color},
		{"colors:screen", &p.places.screen_color},
		{"colors:border", &p.places.border_color},
		{"portable_objects:0", &p.places.portable},
	};
	for (const auto &[item, at] : settings)
		items[at->line] = item;
	for (std::size_t n = 0; n < p.places.vocabulary.size(); n++)
		items[p.places.vocabulary[n].keyword.line] = "vocabulary:" + std::to_string(n);
	for (std::size_t n = 0; n < p.places.locations.size(); n++) {
		items[p.places.locations[n].keyword.line] = "locations:" + std::to_string(n);
		for (const ExitPlace &x : p.places.locations[n].exits)
			items[x.line] = "movement:" + std::to_string(n);
	}
	for (std::size_t n = 0; n < p.places.objects.size(); n++)
		items[p.places.objects[n].keyword.line] = "object_starts:" + std::to_string(n);
	const std::pair<const char *, const std::vector<EntryPlace> *> tables[] = {
		{"action_table:", &p.places.actions},
		{"status_table:", &p.places.statuses},
	};
	// The conditions and actions of an entry may stand on lines of their own, so those lines lead
	// to the entry as well as its keyword's line.
	for (const auto &[table, entries] : tables)
		for (std::size_t n = 0; n < entries->size(); n++) {
			const EntryPlace &e = (*entries)[n];
			items[e.keyword.line] = table + std::to_string(n);
			for (const std::vector<TokenPlace> *list : {&e.conditions, &e.actions})
				for (const TokenPlace &t : *list)
					items[t.line] = table + std::to_string(n);
		}
	return items;
}

}

void expect_checks_agree(const std::string &source, const std::string &of_file, const std::string &of_source)
{
	std::map<int, std::string> items = items_by_line(parse_source(source));
	std::vector<std::string> file_findings, source_findings;
	// Drops the file name up to the first colon, leaving the item and the text.
	for (const std::string &line : text_lines(of_file))
		file_findings.push_back(line.substr(line.find(':') + 1));
	for (const std::string &line : text_lines(of_source)) {
		// "game.txt:LINE:COLUMN: TEXT"
		std::size_t line_at = line.find(':') + 1, text_at = line.find(": ");
		int n = std::stoi(line.substr(line_at));
		source_findings.push_back((items.count(n) ? items[n] : "(line " + std::to_string(n) + ")") +
		                          line.substr(text_at));
	}
	// An earlier word is named by its line in the one, by its entry in the
	// other: " (line N);" and " (entry N);" both become ";".
	for (std::vector<std::string> *findings : {&file_findings, &source_findings})
		for (std::string &f : *findings)
			for (const char *kind : {" (line ", " (entry "}) {
				std::size_t at = f.find(kind);
				if (at == std::string::npos)
					continue;
				std::size_t end = f.find_first_not_of("0123456789", at + std::strlen(kind));
				// Without digits, or without ");" right after them, the match is left as part of
				// the finding's text.
				if (end != std::string::npos && end > at + std::strlen(kind) &&
				    f.compare(end, 2, ");") == 0)
					f.replace(at, end + 2 - at, ";");
			}
	// Sorting takes out the order in which the two checks report; duplicates stay, so the numbers
	// of findings must agree too.
	std::sort(file_findings.begin(), file_findings.end());
	std::sort(source_findings.begin(), source_findings.end());
	EXPECT_EQ(source_findings, file_findings) << "the checks of the file and of its source disagree";
}

std::string expect_identity(const Scratch &where, const std::string &name)
{
	Result source = run_morvel(where, {"--source", name});
	seed::keep_source_if_asked(source.out);
	EXPECT_EQ(source.err, "");
	EXPECT_EQ(source.status, 0);
	// Findings on the source begin with this name, as do the warnings expected of the build.
	write_file(where.path("game.txt"), Bytes(source.out.begin(), source.out.end()));
	Result build = run_morvel(where, {"--build", "game.txt", "--host", name, "-o", "rebuilt.exe"});
	Result checked = run_morvel(where, {"--check", "game.txt"});
	// The check of a source tells a game that laid out afresh passes the
	// game addresses; built onto its own file, whose tables stay where they
	// stand, it fits all the same, and neither the file's check nor the
	// build says so.
	std::string kept;
	for (const std::string &line : text_lines(checked.out))
		if (line.find(" does not fit: the database is ") == std::string::npos)
			kept += line + "\n";
	checked.out = kept;
	expect_checks_agree(source.out, run_morvel(where, {"--check", name}).out, checked.out);
	// The build must repeat the findings in the same order: "game.txt:7:5: TEXT" is expected as
	// "game.txt:7:5: warning: TEXT".
	std::string warnings;
	for (const std::string &line : text_lines(checked.out))
		warnings += line.substr(0, line.find(": ")) + ": warning: " + line.substr(line.find(": ") + 2) + "\n";
	EXPECT_EQ(build, (Result{"", warnings, 0}))
		<< "the source does not build, or not with its findings as warnings";
	if (build.status != 0)
		return source.out;
	// Comparing inside EXPECT_TRUE keeps a failure to the message below instead of printing both
	// binary files.
	EXPECT_TRUE(read_file(where.path("rebuilt.exe")) == read_file(where.path(name)))
		<< "the source built onto its own file does not give that file back";
	Result again = run_morvel(where, {"--source", "rebuilt.exe"});
	std::string first = source.out, second = again.out;
	first.erase(0, first.find('\n')); // the opening comment names the file
	second.erase(0, second.find('\n'));
	EXPECT_EQ(second, first) << "the rebuilt file's source differs";
	// Written with names, every reference by its item's name, it builds
	// the same bytes.
	Result named = run_morvel(where, {"--source", "--names", name});
	EXPECT_EQ(named.status, 0);
	write_file(where.path("named.txt"), Bytes(named.out.begin(), named.out.end()));
	Result named_build = run_morvel(where, {"--build", "named.txt", "--host", name, "-o", "renamed.exe"});
	EXPECT_EQ(named_build.status, 0) << named_build.err;
	if (named_build.status == 0) {
		EXPECT_TRUE(read_file(where.path("renamed.exe")) == read_file(where.path(name)))
			<< "the source written with names does not give the file back";
	}
	return source.out;
}

Result list(const Database &db, const Variant &v, bool inverse)
{
	return list_image(lay_out(db, v), v, inverse);
}

std::string banner(const std::string &name, const Variant &v)
{
	return banner_text(name, v.width);
}

std::string through_title(const std::string &listing, const std::string &title)
{
	std::string line = "== " + title + " ==\n\n";
	std::size_t at = listing.find(line);
	// The text returned for a missing section makes a comparison fail with the section's name in
	// view.
	if (at == std::string::npos)
		return "(no section " + title + ")";
	return listing.substr(0, at + line.size());
}

std::string section(const std::string &listing, const std::string &title)
{
	std::string head = through_title(listing, title);
	// A missing section's message does not begin the listing, so it is handed on unchanged.
	if (listing.compare(0, head.size(), head) != 0)
		return head;
	std::size_t end = listing.size();
	// The search starts behind the section's own title. A title not found gives npos, the largest
	// value, which min passes over; the last section thus runs to the listing's end.
	for (const char *t : section_titles)
		end = std::min(end, listing.find("== " + std::string(t) + " ==\n\n", head.size()));
	return listing.substr(head.size(), end - head.size());
}

Result completed(const std::string &out, const Variant &v)
{
	return {out, banner(v.file_name, v) + "Done.\n", 0};
}

Result stopped(const std::string &out, const Variant &v)
{
	return {out, banner(v.file_name, v) + "Out-of-range pointer offset\n", 1};
}

Result in_section(const Result &r, const std::string &title)
{
	// Standard error and status stay, so a comparison still covers how the run ended.
	return {section(r.out, title), r.err, r.status};
}
