// A database that comes through a pipe or a FIFO, which cannot be
// positioned, is read to its end first; every run must then end exactly as
// it does on the same bytes in a regular file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "support.h"

namespace {

// How the bytes reach morvel: a regular file or a FIFO named GAME.EXE, or
// standard input given as /dev/stdin, redirected from a regular file or
// fed through a pipe.
enum class feed { file, fifo, stdin_file, pipe };

void write_all(int fd, const Bytes &bytes)
{
	for (std::size_t done = 0; done < bytes.size();) {
		ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
		if (n <= 0)
			return; // morvel has stopped reading; its outcome tells why
		done += static_cast<std::size_t>(n);
	}
}

// For a FIFO, the writer's open waits for morvel to open it for reading,
// or gives up once morvel has ended without doing so.
int open_fifo_for_writing(const std::string &path, pid_t child)
{
	for (;;) {
		int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
		if (fd >= 0) {
			fcntl(fd, F_SETFL, 0);
			return fd;
		}
		int status;
		if (waitpid(child, &status, WNOHANG) != 0)
			throw std::runtime_error("morvel ended before opening the FIFO");
		usleep(1000);
	}
}

Result run_fed(const Bytes &bytes, feed how, std::vector<std::string> args)
{
	Scratch s;
	const std::string game = s.path("GAME.EXE"), input = s.path(".input");
	if (how == feed::file)
		write_file(game, bytes);
	if (how == feed::fifo && mkfifo(game.c_str(), 0600) != 0)
		throw std::runtime_error("cannot make a FIFO");
	if (how == feed::stdin_file)
		write_file(input, bytes);
	args.push_back(how == feed::file || how == feed::fifo ? "GAME.EXE" : "/dev/stdin");
	int ends[2] = {-1, -1};
	if (how == feed::pipe && pipe2(ends, O_CLOEXEC) != 0)
		throw std::runtime_error("cannot make a pipe");

	const std::string out = s.path(".stdout"), err = s.path(".stderr");
	int in = how == feed::pipe ? ends[0]
	                           : open(how == feed::stdin_file ? input.c_str() : "/dev/null", O_RDONLY | O_CLOEXEC);
	if (in < 0)
		throw std::runtime_error("cannot open the input");
	Launch l{args, s.dir, in, open_output(out), open_output(err)};
	int pid = spawn_morvel(l);
	close(l.in);
	close(l.out);
	close(l.err);
	if (how == feed::pipe) {
		write_all(ends[1], bytes);
		close(ends[1]);
	}
	if (how == feed::fifo) {
		int fd = open_fifo_for_writing(game, pid);
		write_all(fd, bytes);
		close(fd);
	}
	int status = wait_morvel(pid);
	return {read_file(out), read_file(err), status};
}

Bytes cut(Bytes file, std::size_t length)
{
	file.resize(length);
	return file;
}

Bytes sample(const char *name)
{
	std::string bytes = read_file(std::string(SAMPLE_DIR) + "/" + name);
	return Bytes(bytes.begin(), bytes.end());
}

// A message table that runs past the image: a partial listing, then the
// out-of-range message.
Bytes message_table_outside()
{
	Database db;
	db.messages = {text("LAST WORDS")};
	Bytes image = lay_out(db, edt80);
	put_byte(image, header::messages, 3);
	return edt_file(image, edt80);
}

// A source read whole before its last line's finding: a pipe's bytes, which
// no mapping holds, are never let go of behind the parse.
Bytes long_source()
{
	std::string source = "word NORT 1\nword * 255\n";
	for (int k = 0; k < 4000; k++)
		source += "# a comment line that a long source holds\n";
	source += "location 0 A cave.\n  exit NORT 7\n";
	return Bytes(source.begin(), source.end());
}

struct Case {
	const char *name;
	Bytes bytes;
	const char *err_has; // what the regular file's run says on standard error
};

// Writing to a pipe whose reader has gone must not end the test program.
class Stream : public testing::Test {
protected:
	void SetUp() override { previous = std::signal(SIGPIPE, SIG_IGN); }
	void TearDown() override { std::signal(SIGPIPE, previous); }
	void (*previous)(int) = SIG_DFL;

	static void expect_same_as_file(const Case &c, const std::vector<std::string> &options)
	{
		SCOPED_TRACE(c.name);
		const Result from_file = run_fed(c.bytes, feed::file, options);
		EXPECT_NE(from_file.err.find(c.err_has), std::string::npos) << from_file.err;
		EXPECT_EQ(run_fed(c.bytes, feed::fifo, options), from_file);
		EXPECT_EQ(run_fed(c.bytes, feed::pipe, options), run_fed(c.bytes, feed::stdin_file, options));
	}
};

TEST_F(Stream, ListsAsTheSameBytesInAFile)
{
	const Bytes file80 = sample("EDT80.EXE"), file40 = sample("EDT40.EXE");
	Bytes large = edt_file(lay_out(Database{}, edt80) + Bytes(300000, 0xaa), edt80);
	const Case cases[] = {
		{"80-column sample", file80, "Done.\n"},
		{"40-column sample", file40, "Done.\n"},
		{"larger than the first read", large, "Done.\n"},
		{"exactly the first read", cut(large, 1 << 16), "Done.\n"},
		{"empty", {}, "Cannot read block in file\n"},
		{"ends inside the first signature", cut(file80, edt80.signature_at + 13),
	         "Cannot read block in file\n"},
		{"40-column signature, first probe short", cut(file40, edt80.signature_at + 26),
	         "Cannot read block in file\n"},
		{"one byte before the image", cut(file80, edt80.header_at - 1), "Cannot read block in file\n"},
		{"ends where the image starts", cut(file40, edt40.header_at), "Cannot read block in file\n"},
		{"no signature", Bytes(edt80.header_at + 100, 0), "Invalid ADVENTUREWRITER file\n"},
		{"image too short for the vocabulary", edt_file(Bytes(24, 0), edt40), "Out-of-range pointer offset\n"},
		{"message table outside the image", message_table_outside(), "Out-of-range pointer offset\n"},
	};
	for (const Case &c : cases)
		expect_same_as_file(c, {});
	expect_same_as_file({"80-column sample with marks", file80, "Done.\n"}, {"-i"});
}

TEST_F(Stream, ViewsReadAsTheSameBytesInAFile)
{
	const Bytes file80 = sample("EDT80.EXE"), short80 = cut(file80, edt80.signature_at + 13);
	const std::pair<const char *, Case> cases[] = {
		{"--json", {"sample", file80, ""}},
		{"--json", {"ends inside the first signature", short80, "Cannot read block in file\n"}},
		{"--json",
	         {"message table outside the image", message_table_outside(),
	          "Out-of-range pointer offset in messages"}},
		{"--map", {"sample", file80, ""}},
		{"--map", {"empty", {}, "Cannot read block in file\n"}},
		{"--check", {"sample", file80, ""}},
		{"--check", {"empty", {}, ""}},
		{"--check", {"a source of many pages, a finding on its last line", long_source(), ""}},
	};
	for (const auto &[view, c] : cases) {
		SCOPED_TRACE(view);
		expect_same_as_file(c, {view});
	}
}

// The banner names the path as given, here /dev/stdin, and shows its last
// component in the listing.
TEST_F(Stream, BannerNamesThePathAsGiven)
{
	const Result r = run_fed(sample("EDT40.EXE"), feed::pipe, {});
	EXPECT_TRUE(r.out.starts_with(banner("stdin", edt40) + "\n== Vocabulary text ==\n")) << r.out;
	EXPECT_EQ(r.err, banner("/dev/stdin", edt40) + "Done.\n");
	EXPECT_EQ(r.status, 0);
}

// An endless stream grows the bytes read until there is no room, and then
// stops as a failed allocation does. The sanitizers' own reservations do
// not fit in a bounded address space, so their builds leave this out.
TEST(EndlessStream, StopsWithOutOfMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "sanitizer build";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
	GTEST_SKIP() << "sanitizer build";
#endif
#endif
	Scratch s;
	const std::string out = s.path(".stdout"), err = s.path(".stderr");
	Launch l{{"/dev/zero"}, "", -1, open_output(out), open_output(err)};
	l.memory = 256 << 20;
	int pid = spawn_morvel(l);
	close(l.out);
	close(l.err);
	int status = wait_morvel(pid);
	EXPECT_EQ((Result{read_file(out), read_file(err), status}), (Result{"", "Out of memory\n", 1}));
}

}
