// Where a build's OUT goes: a shell's ">" writes through links, straight
// into pipes and devices, and replaces only a regular file's contents.
// Each case makes its own FIFO, device and links in a scratch folder; none
// writes to the system's own /dev nodes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "support.h"

namespace {

bool root()
{
	return geteuid() == 0;
}

// What needs root is skipped without it, except in CI, which runs as root.
bool without_root()
{
	if (root())
		return false;
	const char *ci = std::getenv("CI");
	if (ci != nullptr && std::string(ci) == "true")
		ADD_FAILURE() << "CI runs as root";
	return true;
}

// A folder with a host, a source that changes it, and the file the build
// writes from them, built once into a regular file.
struct Game {
	Scratch s;
	std::string file;
	Game()
	{
		Database db;
		db.messages = {text("Hello.")};
		write_file(s.path("EDT80.EXE"), edt_file(lay_out(db, edt80), edt80));
		std::string source = run_morvel(s, {"--source", "EDT80.EXE"}).out;
		source.replace(source.find("Hello."), 6, "Hello there.");
		write_file(s.path("game.txt"), Bytes(source.begin(), source.end()));
		write_file(s.path("bad.txt"), Bytes{'x', '\n'});
		EXPECT_EQ(build("ref.exe"), (Result{"", "", 0}));
		file = read_file(s.path("ref.exe"));
		std::filesystem::remove(s.path("ref.exe"));
	}
	std::vector<std::string> args(const std::string &out, const std::string &source = "game.txt") const
	{
		return {"--build", source, "--host", "EDT80.EXE", "-o", out};
	}
	Result build(const std::string &out) const { return run_morvel(s, args(out)); }
	// No temporary file left anywhere in the folder.
	void expect_no_temp() const
	{
		for (auto &e : std::filesystem::recursive_directory_iterator(s.dir))
			EXPECT_FALSE(e.path().filename().string().starts_with(".morvel-")) << e.path();
	}
};

struct stat status_of(const std::string &path)
{
	struct stat st {};
	EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
	return st;
}

// Runs morvel with standard output a pipe (or a terminal), the child
// prepared by ready, and gathers what the pipe carries.
Result run_into(
	const Game &g, const std::vector<std::string> &args, bool terminal = false, std::function<void()> ready = [] {},
	const std::string &binary = "")
{
	int fds[2], out = -1, in = -1;
	if (terminal) {
		if (openpty(&in, &out, nullptr, nullptr, nullptr) != 0)
			throw std::runtime_error("no terminal");
		fcntl(in, F_SETFD, FD_CLOEXEC);
	} else if (pipe2(fds, O_CLOEXEC) == 0) {
		in = fds[0];
		out = fds[1];
	}
	std::string err = g.s.path(".stderr");
	Launch l;
	l.args = args;
	l.dir = g.s.dir;
	l.binary = binary;
	l.out = out;
	l.err = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	int pid = spawn_morvel(l, ready);
	close(out);
	close(l.err);
	std::string got;
	char block[4096];
	ssize_t n;
	while ((n = read(in, block, sizeof block)) > 0)
		got.append(block, static_cast<std::size_t>(n));
	close(in);
	int status = wait_morvel(pid);
	Result r{got, read_file(err), status};
	std::filesystem::remove(err);
	return r;
}

TEST(Out, StandardOutputAndItsLinks)
{
	Game g;
	EXPECT_EQ(run_into(g, g.args("-")), (Result{g.file, "", 0}));
	ASSERT_EQ(symlink("/proc/self/fd/1", g.s.path("mine").c_str()), 0);
	EXPECT_EQ(run_into(g, g.args("mine")), (Result{g.file, "", 0}));
	EXPECT_TRUE(S_ISLNK(status_of(g.s.path("mine")).st_mode));
	// A failed build writes nothing there.
	EXPECT_EQ(run_into(g, g.args("-", "bad.txt")).out, "");
	g.expect_no_temp();
}

TEST(Out, TerminalsAreRefused)
{
	Game g;
	const std::string refused = "it is a terminal, which takes no database\n";
	EXPECT_EQ(run_into(g, g.args("-"), true), (Result{"", "Cannot write standard output: " + refused, 1}));
	ASSERT_EQ(symlink("/proc/self/fd/1", g.s.path("tty").c_str()), 0);
	EXPECT_EQ(run_into(g, g.args("tty"), true), (Result{"", "Cannot write tty: " + refused, 1}));
}

// A FIFO gets the bytes and stays a FIFO; a failed build does not even
// open it, which would wait for a reader.
TEST(Out, FifoGetsTheBytes)
{
	Game g;
	std::string fifo = g.s.path("pipe");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0640), 0);
	std::string got;
	std::thread reader([&] { got = read_file(fifo); });
	EXPECT_EQ(g.build("pipe"), (Result{"", "", 0}));
	reader.join();
	EXPECT_EQ(got, g.file);
	struct stat st = status_of(fifo);
	EXPECT_TRUE(S_ISFIFO(st.st_mode));
	EXPECT_EQ(st.st_mode & 07777, 0640u);

	int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
	ASSERT_GE(held, 0);
	EXPECT_EQ(run_morvel(g.s, g.args("pipe", "bad.txt")).status, 1);
	char byte;
	EXPECT_EQ(read(held, &byte, 1), -1);
	close(held);
	g.expect_no_temp();
}

TEST(Out, NullDeviceStaysADevice)
{
	if (without_root())
		GTEST_SKIP() << "needs root";
	Game g;
	std::string null = g.s.path("null");
	ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
	ASSERT_EQ(chmod(null.c_str(), 0666), 0);
	ASSERT_EQ(symlink("null", g.s.path("to-null").c_str()), 0);
	for (const char *out : {"null", "to-null"}) {
		SCOPED_TRACE(out);
		EXPECT_EQ(g.build(out), (Result{"", "", 0}));
		struct stat st = status_of(null);
		EXPECT_TRUE(S_ISCHR(st.st_mode));
		EXPECT_EQ(st.st_mode & 07777, 0666u);
		EXPECT_EQ(st.st_rdev, makedev(1, 3));
	}
	g.expect_no_temp();
}

// A chain of links leads to the file that is replaced, in its own folder;
// the links stay links, the file keeps its mode, and a link to nothing
// creates the file it names.
TEST(Out, LinksAreFollowed)
{
	Game g;
	std::filesystem::create_directory(g.s.path("far"));
	write_file(g.s.path("far/game.exe"), Bytes{1, 2, 3});
	ASSERT_EQ(chmod(g.s.path("far/game.exe").c_str(), 0750), 0);
	ASSERT_EQ(symlink("far/game.exe", g.s.path("b").c_str()), 0);
	ASSERT_EQ(symlink(g.s.path("b").c_str(), g.s.path("a").c_str()), 0);
	EXPECT_EQ(g.build("a"), (Result{"", "", 0}));
	EXPECT_EQ(read_file(g.s.path("far/game.exe")), g.file);
	EXPECT_TRUE(S_ISLNK(status_of(g.s.path("a")).st_mode));
	EXPECT_TRUE(S_ISLNK(status_of(g.s.path("b")).st_mode));
	EXPECT_EQ(status_of(g.s.path("far/game.exe")).st_mode & 07777, 0750u);

	ASSERT_EQ(symlink("far/new.exe", g.s.path("dangling").c_str()), 0);
	mode_t mask = umask(027);
	EXPECT_EQ(g.build("dangling"), (Result{"", "", 0}));
	EXPECT_EQ(g.build("plain.exe"), (Result{"", "", 0}));
	umask(mask);
	EXPECT_EQ(read_file(g.s.path("far/new.exe")), g.file);
	EXPECT_TRUE(S_ISLNK(status_of(g.s.path("dangling")).st_mode));
	EXPECT_EQ(status_of(g.s.path("far/new.exe")).st_mode & 07777, 0640u);
	EXPECT_EQ(status_of(g.s.path("plain.exe")).st_mode & 07777, 0640u);

	ASSERT_EQ(symlink("loop2", g.s.path("loop1").c_str()), 0);
	ASSERT_EQ(symlink("loop1", g.s.path("loop2").c_str()), 0);
	EXPECT_EQ(g.build("loop1"), (Result{"", "Cannot write loop1: Too many levels of symbolic links\n", 1}));
	g.expect_no_temp();
}

TEST(Out, OwnerAndGroupKeptAsRoot)
{
	if (without_root())
		GTEST_SKIP() << "needs root";
	Game g;
	write_file(g.s.path("theirs.exe"), Bytes{1});
	ASSERT_EQ(chown(g.s.path("theirs.exe").c_str(), 65534, 65534), 0);
	ASSERT_EQ(chmod(g.s.path("theirs.exe").c_str(), 0604), 0);
	EXPECT_EQ(g.build("theirs.exe"), (Result{"", "", 0}));
	struct stat st = status_of(g.s.path("theirs.exe"));
	EXPECT_EQ(st.st_uid, 65534u);
	EXPECT_EQ(st.st_gid, 65534u);
	EXPECT_EQ(st.st_mode & 07777, 0604u);
	EXPECT_EQ(read_file(g.s.path("theirs.exe")), g.file);
}

// A folder, or a folder that cannot be written: one message naming OUT
// and why, nothing created. Root writes into any folder, so as root the
// run drops to an unprivileged user.
TEST(Out, FoldersThatTakeNothing)
{
	Game g;
	std::filesystem::create_directory(g.s.path("dir"));
	std::filesystem::create_directory(g.s.path("ro"));
	EXPECT_EQ(g.build("dir"), (Result{"", "Cannot write dir: Is a directory\n", 1}));
	ASSERT_EQ(chmod(g.s.dir.c_str(), 0755), 0);
	for (const char *file : {"EDT80.EXE", "game.txt"})
		ASSERT_EQ(chmod(g.s.path(file).c_str(), 0644), 0);
	ASSERT_EQ(chmod(g.s.path("ro").c_str(), 0555), 0);
	Result r = run_into(g, g.args("ro/out.exe"), false, become_nobody, program_copy(g.s));
	EXPECT_EQ(r, (Result{"", "Cannot write ro/out.exe: the folder ro cannot be written\n", 1}));
	EXPECT_TRUE(std::filesystem::is_empty(g.s.path("ro")));
	EXPECT_TRUE(std::filesystem::is_empty(g.s.path("dir")));
	g.expect_no_temp();
}

// HOST or SOURCE reached by another name is still refused.
TEST(Out, InputsByAnyName)
{
	Game g;
	ASSERT_EQ(link(g.s.path("EDT80.EXE").c_str(), g.s.path("hard").c_str()), 0);
	ASSERT_EQ(symlink("game.txt", g.s.path("soft").c_str()), 0);
	std::string host = read_file(g.s.path("EDT80.EXE"));
	EXPECT_EQ(g.build("hard"), (Result{"", "Cannot write hard: it is the host file\n", 1}));
	EXPECT_EQ(g.build("soft"), (Result{"", "Cannot write soft: it is the source file\n", 1}));
	Result r = run_into(g, g.args("/proc/self/fd/1"), false, [&] {
		int fd = open("EDT80.EXE", O_WRONLY);
		dup2(fd, 1);
	});
	EXPECT_EQ(r.err, "Cannot write /proc/self/fd/1: it is the host file\n");
	EXPECT_EQ(read_file(g.s.path("EDT80.EXE")), host);
}

}

namespace {

// A write that passes the file size limit ends the run with its signal,
// but only once the temporary file is gone; OUT stays as it was.
TEST(Out, StoppedMidWriteLeavesNothing)
{
	Game g;
	write_file(g.s.path("old.exe"), Bytes{1, 2, 3});
	Result r = run_into(g, g.args("old.exe"), false, [] {
		rlimit small{1000, 1000};
		setrlimit(RLIMIT_FSIZE, &small);
	});
	EXPECT_EQ(r.status, 128 + SIGXFSZ);
	EXPECT_EQ(read_file(g.s.path("old.exe")), std::string("\x01\x02\x03"));
	g.expect_no_temp();
}

}

namespace {

// "-" as SOURCE is standard input, named "-" in the messages; standard
// output is still OUT's "-", and a SOURCE that is OUT is refused by any
// name.
TEST(Out, SourceFromStandardInput)
{
	Game g;
	auto from = [](const std::string &file) {
		return [file] {
			int fd = open(file.c_str(), O_RDONLY);
			if (fd < 0 || dup2(fd, 0) < 0)
				_exit(126);
		};
	};
	std::vector<std::string> args = g.args("out.exe", "-");
	EXPECT_EQ(run_into(g, args, false, from("game.txt")), (Result{"", "", 0}));
	EXPECT_EQ(read_file(g.s.path("out.exe")), g.file);
	EXPECT_EQ(run_into(g, g.args("-", "-"), false, from("game.txt")), (Result{g.file, "", 0}));
	EXPECT_EQ(run_into(g, args, false, from("bad.txt")),
	          (Result{"",
	                  "-:1:1: unknown line kind 'x'\n-:1:1: the vocabulary does not end with a word numbered 255\n",
	                  1}));
	EXPECT_EQ(run_into(g, g.args("game.txt", "-"), false, from("game.txt")),
	          (Result{"", "Cannot write game.txt: it is the source file\n", 1}));

	// Through a pipe, as from sed.
	int fds[2];
	ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
	std::string source = read_file(g.s.path("game.txt"));
	ASSERT_EQ(write(fds[1], source.data(), source.size()), static_cast<ssize_t>(source.size()));
	close(fds[1]);
	Launch l;
	l.args = g.args("piped.exe", "-");
	l.dir = g.s.dir;
	l.in = fds[0];
	int pid = spawn_morvel(l);
	close(fds[0]);
	EXPECT_EQ(wait_morvel(pid), 0);
	EXPECT_EQ(read_file(g.s.path("piped.exe")), g.file);
}

std::string program_on_path(const std::string &name)
{
	const char *path = std::getenv("PATH");
	std::string folders = path != nullptr ? path : "/usr/bin:/bin";
	for (std::size_t at = 0; at <= folders.size();) {
		std::size_t end = std::min(folders.find(':', at), folders.size());
		std::string file = folders.substr(at, end - at) + "/" + name;
		if (access(file.c_str(), X_OK) == 0)
			return file;
		at = end + 1;
	}
	return "";
}

// The new file is on the disk before it takes OUT's name, and the name is
// on the disk after: the calls of the run, seen by strace, in their order.
TEST(Out, FlushedBeforeTheRename)
{
	std::string strace = program_on_path("strace");
	if (strace.empty()) {
		const char *ci = std::getenv("CI");
		ASSERT_FALSE(ci != nullptr && std::string(ci) == "true")
			<< "strace is missing: tools/setup test installs it";
		GTEST_SKIP() << "strace is missing: tools/setup test installs it";
	}
	Game g;
	write_file(g.s.path("old.exe"), Bytes{1, 2, 3});
	// A sanitized build's leak check cannot run under ptrace; the rest of
	// the sanitizers can.
	const char *asan = std::getenv("ASAN_OPTIONS");
	std::string options = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
	Launch l;
	l.args = {"-qq",
	          "-o",
	          "calls",
	          "-e",
	          "trace=openat,fsync,fdatasync,rename,renameat,renameat2",
	          "-E",
	          "ASAN_OPTIONS=" + options,
	          MORVEL_BINARY};
	for (const std::string &a : g.args("old.exe"))
		l.args.push_back(a);
	l.binary = strace;
	l.dir = g.s.dir;
	ASSERT_EQ(wait_morvel(spawn_morvel(l)), 0);
	EXPECT_EQ(read_file(g.s.path("old.exe")), g.file);

	// Each call that matters as a word: the temporary file opened, a flush
	// by what it flushes, the rename, the folder opened. strace writes
	// "CALL(ARGUMENTS) = RESULT".
	std::map<std::string, std::string> names; // descriptor to what it holds
	std::vector<std::string> calls;
	for (const std::string &line : text_lines(read_file(g.s.path("calls")))) {
		std::size_t open = line.find('('), equals = line.rfind("= ");
		if (open == std::string::npos || equals == std::string::npos)
			continue;
		std::string call = line.substr(0, open), result = line.substr(equals + 2);
		std::string arguments = line.substr(open + 1, line.rfind(')', equals) - open - 1);
		bool temp = arguments.starts_with("AT_FDCWD, \"./.morvel-");
		if (call == "openat" && (temp || arguments.starts_with("AT_FDCWD, \".\","))) {
			names[result] = temp ? "temp" : "folder";
			calls.push_back("open " + names[result]);
		} else if ((call == "fsync" || call == "fdatasync") && result == "0") {
			calls.push_back("flush " + names[arguments]);
		} else if (call.starts_with("rename") && arguments.find("\"./.morvel-") != std::string::npos &&
		           arguments.ends_with("\"old.exe\"") && result == "0") {
			calls.push_back("rename");
		}
	}
	EXPECT_EQ(calls,
	          (std::vector<std::string>{"open temp", "flush temp", "rename", "open folder", "flush folder"}));
}

}
