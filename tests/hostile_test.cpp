// Hostile surroundings and hostile files: a listing that cannot be written,
// a reader that stops reading, and files longer than a 32-bit count. A
// database that fuzzing shows to be mishandled joins them here, named
// after its malformation.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "support.h"

namespace {

// Where a run's standard output goes when it is not a plain file.
enum class output { full_disk, closed, pipe_closed_early };

// Runs morvel on EDT80.EXE in the folder with standard output sent as
// asked and SIGPIPE ignored or at its default. For a pipe, the reader
// takes the first bytes and then closes its end; those bytes are the
// result's out.
Result run_into(const Scratch &where, output to, bool ignore_sigpipe)
{
	std::string err = where.path(".stderr");
	int pipe_ends[2] = {-1, -1};
	if (to == output::pipe_closed_early && pipe2(pipe_ends, O_CLOEXEC) != 0)
		throw std::runtime_error("cannot make a pipe");
	Launch l{{"EDT80.EXE"}, where.dir, -1, -1, open_output(err), to == output::closed, ignore_sigpipe};
	if (to == output::full_disk && (l.out = open("/dev/full", O_WRONLY | O_CLOEXEC)) < 0)
		throw std::runtime_error("cannot open /dev/full");
	if (to == output::pipe_closed_early)
		l.out = pipe_ends[1];
	int pid = spawn_morvel(l);
	close(l.err);
	if (l.out >= 0)
		close(l.out);
	std::string head;
	if (to == output::pipe_closed_early) {
		char bytes[256];
		ssize_t n = read(pipe_ends[0], bytes, sizeof bytes);
		if (n > 0)
			head.assign(bytes, static_cast<std::size_t>(n));
		close(pipe_ends[0]);
	}
	int status = wait_morvel(pid);
	return {head, read_file(err), status};
}

Result run_into(const Bytes &image, output to, bool ignore_sigpipe = false)
{
	Scratch s;
	write_file(s.path("EDT80.EXE"), edt_file(image, edt80));
	return run_into(s, to, ignore_sigpipe);
}

Database small_game()
{
	Database db;
	db.vocabulary = {{"NORT", 1}, {"*END", 255}};
	db.messages = {text("Hello.")};
	db.locations = {{text("A cave."), {{1, 0}}}};
	return db;
}

// Entries sharing one long condition list: megabytes of listing from a
// few kilobytes of image, as the entry tables allow. With a last entry
// whose list lies outside the image, the run stops after all of that.
Bytes shared_list_image(std::size_t entries, std::size_t codes, bool fault_at_end = false)
{
	Bytes image = lay_out(Database{}, edt80);
	// Code 16 in a condition list is INVEN, which takes no parameter.
	std::size_t list = append(image, Bytes(codes, 16) + Bytes{255, 255});
	std::size_t table = append(image, Bytes(4 * entries + 5, 0));
	put_word(image, header::action_table, address(edt80, table));
	for (std::size_t i = 0; i < entries; i++) {
		put_byte(image, table + 4 * i, 1);
		put_byte(image, table + 4 * i + 1, 1);
		put_word(image, table + 4 * i + 2, address(edt80, list));
	}
	if (fault_at_end) {
		put_byte(image, table + 4 * entries, 1);
		put_word(image, table + 4 * entries + 2, 0xffff);
	}
	return image;
}

// The vocabulary action table of that image: word 1 has no vocabulary
// entry, so each entry's prefix shows two empty words.
std::string shared_list_body(std::size_t entries, std::size_t codes)
{
	std::string list = "INVEN   \n";
	for (std::size_t k = 1; k < codes; k++)
		list += std::string(16, ' ') + "INVEN   \n";
	std::string body;
	for (std::size_t i = 0; i < entries; i++)
		body += "  conds " + list + "          acts  \n\n";
	return body;
}

const std::string edt80_banner = banner("EDT80.EXE");

TEST(WriteFailure, FullDiskOrClosedOutputIsReportedInsteadOfDone)
{
	Bytes image = lay_out(small_game(), edt80);
	ASSERT_EQ(list_image(image).status, 0);
	for (output to : {output::full_disk, output::closed}) {
		EXPECT_EQ(run_into(image, to), (Result{"", edt80_banner + "Cannot write listing\n", 1}))
			<< (to == output::full_disk ? "to /dev/full" : "to a closed standard output");
	}
}

// The first problem ends the run: a fault met before any write fails
// gives its own message alone, a write that fails first gives its own.
TEST(WriteFailure, OnlyTheFirstProblemIsReported)
{
	Bytes faulty = lay_out(small_game(), edt80);
	put_word(faulty, header::vocabulary, 0xffff); // outside: stops before the first section
	EXPECT_EQ(run_into(faulty, output::full_disk), (Result{"", edt80_banner + "Out-of-range pointer offset\n", 1}));

	Bytes long_then_faulty = shared_list_image(20, 1000, true);
	Result to_file = list_image(long_then_faulty);
	EXPECT_EQ(to_file.err, edt80_banner + "Out-of-range pointer offset\n");
	EXPECT_EQ(section(to_file.out, "Vocabulary action table"), shared_list_body(20, 1000) + "  conds ");
	EXPECT_EQ(run_into(long_then_faulty, output::full_disk),
	          (Result{"", edt80_banner + "Cannot write listing\n", 1}));
}

// As with other Unix tools: the default SIGPIPE ends the process at the
// write, an ignored one ends the run with status 1; neither says more.
TEST(WriteFailure, ReaderClosingThePipeEndsTheRunQuietly)
{
	Bytes image = shared_list_image(100, 1000);
	Result whole = list_image(image);
	ASSERT_EQ(whole.status, 0);
	ASSERT_EQ(section(whole.out, "Vocabulary action table"), shared_list_body(100, 1000));

	Result by_signal = run_into(image, output::pipe_closed_early);
	EXPECT_EQ(by_signal.err, edt80_banner);
	EXPECT_EQ(by_signal.status, 128 + SIGPIPE);
	EXPECT_EQ(by_signal.out, whole.out.substr(0, by_signal.out.size()));
	EXPECT_FALSE(by_signal.out.empty());

	Result ignored = run_into(image, output::pipe_closed_early, true);
	EXPECT_EQ(ignored.err, edt80_banner);
	EXPECT_EQ(ignored.status, 1);
	EXPECT_EQ(ignored.out, whole.out.substr(0, ignored.out.size()));
}

// The file is sparse, so it costs no disk; loading it takes its length
// in memory (about 2 GiB) for a second or two.
TEST(LargeFile, ImageLongerThanA32BitCountIsListedInFull)
{
	Bytes image = lay_out(small_game(), edt80);
	Result small = list_image(image);
	ASSERT_EQ(small.status, 0);

	Scratch s;
	write_file(s.path("EDT80.EXE"), edt_file(image, edt80));
	std::filesystem::resize_file(s.path("EDT80.EXE"), (std::uintmax_t{1} << 31) + 4099);
	EXPECT_EQ(run_morvel(s, {"EDT80.EXE"}), small);
}

}
