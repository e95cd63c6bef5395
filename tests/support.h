// Runs the real morvel binary on databases laid out by the builder.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../src/format/tables.h"
#include "../src/format/titles.h"
#include "../src/game/builder.h"

using namespace builder;

struct Result {
	std::string out, err;
	int status;
};

bool operator==(const Result &a, const Result &b);
void PrintTo(const Result &r, std::ostream *os);

// A fresh folder under the system's temporary one, removed at the end.
struct Scratch {
	std::string dir;
	Scratch();
	~Scratch();
	Scratch(const Scratch &) = delete;
	Scratch &operator=(const Scratch &) = delete;
	std::string path(const std::string &name) const { return dir + "/" + name; }
};

// The whole of a file, as bytes; a file that cannot be read is an error.
std::string read_file(const std::string &path);

// One run of the program as a test sets it up: its words, the folder it
// runs in, the descriptors that become its standard input, output and
// error (-1: the test's own), a standard output closed instead, and how it
// takes SIGPIPE. A run that never ends or writes without bound fails its
// test rather than hang it or fill the disk.
struct Launch {
	std::vector<std::string> args;
	std::string dir;
	int in = -1, out = -1, err = -1;
	bool close_out = false;
	bool ignore_sigpipe = false;
	std::uint64_t memory = 0; // a bound on its address space, or 0
	std::string binary = {};  // the program to run, or empty for the build's own
};

// Starts the run; the caller then closes its own copies of the descriptors
// it passed and waits for the end with wait_morvel. prepare is what the
// child does last before it becomes the program (drop its rights, tighten
// a limit).
int spawn_morvel(const Launch &l, const std::function<void()> &prepare = {});
// The run's status, or 128 and the signal that ended it.
int wait_morvel(int pid);
// A file in the folder opened for writing from its start, for a stream.
int open_output(const std::string &path);

// Runs morvel with these arguments inside the folder.
Result run_morvel(const Scratch &where, const std::vector<std::string> &args);
// Runs it with one stream (1: standard output, 2: standard error) on a
// pseudo-terminal in raw mode, so that the terminal adds no carriage
// returns, and the other in a file; the Result holds what each received.
Result run_on_terminal(const Scratch &where, const std::vector<std::string> &args, int stream);

// As root, a run as the unprivileged user 65534 needs a program it can
// reach: the build tree may sit in a folder only its owner can enter. The
// copy lives in the scratch folder, which must be open to others.
std::string program_copy(const Scratch &where);
// Drops root's rights to those of user 65534, in a child before it runs.
void become_nobody();
// Runs the scratch folder's copy of morvel as user 65534 (as itself when
// not root).
Result run_morvel_as_nobody(const Scratch &where, const std::vector<std::string> &args);

// Writes the image as the variant's EDT file and runs "OPTION FILE" on it by
// its bare name, keeping the image as a fuzz seed for that view.
Result run_view(const std::string &option, std::uint8_t view, const Bytes &image, const Variant &v = edt80);

// A run of "--json FILE" in the folder, with its document as the library
// parses it (discarded when it does not) and whether an independent
// parser accepts it.
struct Export {
	Result run;
	nlohmann::json doc;
	bool independent;
};
Export export_file(const Scratch &where, const std::string &name);

// The lines of a text, each without its newline.
std::vector<std::string> text_lines(const std::string &text);

// A build's run with the warnings taken off its standard error, for the
// tests of other things than the warnings.
Result without_warnings(Result r);

// The findings of "--check FILE" and of "--check" on FILE's source are the
// same judgements about the same items, one for one.
void expect_checks_agree(const std::string &source, const std::string &of_file, const std::string &of_source);

// Checks that the source of a file that reads without a fault builds back
// onto it byte for byte, with the findings of its check as the build's
// warnings, and that the rebuilt file gives the same source; returns that
// source.
std::string expect_identity(const Scratch &where, const std::string &name);

// Writes the image as the variant's EDT file and lists it by its bare
// name, with "-i" if asked. A listing that runs to its end must also come
// back byte for byte from the file's JSON document.
Result list_image(const Bytes &image, const Variant &v = edt80, bool inverse = false);
Result list(const Database &db, const Variant &v = edt80, bool inverse = false);

std::string banner(const std::string &name, const Variant &v = edt80);

// The body of one section of a listing: what stands between its title
// line and the next title, or the end.
std::string section(const std::string &listing, const std::string &title);
// Everything up to and including a section's title line.
std::string through_title(const std::string &listing, const std::string &title);

// What a run leaves on its three outputs: the listing as given, then the
// banner with "Done." and status 0 for a complete one, or the banner with
// the out-of-range message and status 1 for one that read outside the image.
Result completed(const std::string &out, const Variant &v = edt80);
Result stopped(const std::string &out, const Variant &v = edt80);
// The run with its standard output cut down to one section's body.
Result in_section(const Result &r, const std::string &title);
