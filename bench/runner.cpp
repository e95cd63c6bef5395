// bench_runner PAIRS DIR CASE CSV MORVEL ARG...: times MORVEL ARG... against
// cat of a file holding its own listing, PAIRS pairs of runs taken in turn,
// both writing to a fresh regular file in DIR. The first listing is kept as
// DIR/CASE.listing and every later one must match it byte for byte. Prints
// one row of the table and appends it to CSV, with the size of the input
// file (the last ARG) beside the peak memory it explains; exits 1 if a run
// fails or a listing differs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct outcome {
	double seconds;
	long peak_kib;
};

[[noreturn]] void fail(const std::string &why)
{
	std::fprintf(stderr, "bench_runner: %s\n", why.c_str());
	std::exit(1);
}

// Runs the command with standard output to a new file and standard error
// discarded; the child's own accounting gives its peak memory. A command
// may be allowed status 1, which the checker gives when it finds anything.
outcome run(const std::vector<const char *> &command, const std::string &out, bool findings_allowed = false)
{
	unlink(out.c_str());
	timespec start, end;
	clock_gettime(CLOCK_MONOTONIC, &start);
	pid_t child = fork();
	if (child < 0)
		fail("cannot fork");
	if (child == 0) {
		int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		int null = open("/dev/null", O_WRONLY);
		if (fd < 0 || null < 0 || dup2(fd, 1) < 0 || dup2(null, 2) < 0)
			_exit(127);
		execvp(command[0], const_cast<char *const *>(command.data()));
		_exit(127);
	}
	int status;
	rusage usage;
	if (wait4(child, &status, 0, &usage) != child)
		fail("cannot wait");
	clock_gettime(CLOCK_MONOTONIC, &end);
	if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !(findings_allowed && WEXITSTATUS(status) == 1)))
		fail(std::string(command[0]) + " did not end with status 0");
	return {static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9, usage.ru_maxrss};
}

bool same_bytes(const std::string &a, const std::string &b)
{
	std::FILE *f = std::fopen(a.c_str(), "rb"), *g = std::fopen(b.c_str(), "rb");
	if (f == nullptr || g == nullptr)
		fail("cannot read the listings");
	static char x[1 << 20], y[1 << 20];
	bool same = true;
	for (;;) {
		std::size_t n = std::fread(x, 1, sizeof x, f), m = std::fread(y, 1, sizeof y, g);
		if (n != m || std::memcmp(x, y, n) != 0) {
			same = false;
			break;
		}
		if (n == 0)
			break;
	}
	std::fclose(f);
	std::fclose(g);
	return same;
}

double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	std::size_t n = v.size();
	return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}

// bench_runner --time RUNS OUT COMMAND...: the median wall time in ms and
// the largest peak memory in KiB of RUNS runs, standard output to OUT.
int time_command(int argc, char **argv)
{
	if (argc < 5)
		fail("usage: bench_runner --time RUNS OUT COMMAND...");
	int runs = std::atoi(argv[2]);
	std::vector<const char *> command(argv + 4, argv + argc);
	command.push_back(nullptr);
	std::vector<double> seconds;
	long peak_kib = 0;
	for (int k = 0; k < runs; k++) {
		outcome o = run(command, argv[3], true);
		seconds.push_back(o.seconds);
		peak_kib = std::max(peak_kib, o.peak_kib);
	}
	std::printf("%.2f %ld\n", median(seconds) * 1e3, peak_kib);
	return 0;
}

int main(int argc, char **argv)
{
	if (argc > 1 && std::strcmp(argv[1], "--time") == 0)
		return time_command(argc, argv);
	if (argc < 6)
		fail("usage: bench_runner PAIRS DIR CASE CSV MORVEL ARG...");
	int pairs = std::atoi(argv[1]);
	std::string dir = argv[2], name = argv[3], csv = argv[4];
	std::vector<const char *> morvel(argv + 5, argv + argc);
	morvel.push_back(nullptr);
	std::string listing = dir + "/" + name + ".listing";
	std::vector<const char *> cat = {"cat", listing.c_str(), nullptr};

	run(morvel, listing);
	std::vector<double> morvel_s, cat_s, ratio;
	long morvel_kib = 0, cat_kib = 0;
	for (int p = 0; p < pairs; p++) {
		outcome m = run(morvel, dir + "/morvel.out");
		if (!same_bytes(listing, dir + "/morvel.out"))
			fail(name + ": a listing differs from the first");
		outcome c = run(cat, dir + "/cat.out");
		morvel_s.push_back(m.seconds);
		cat_s.push_back(c.seconds);
		ratio.push_back(m.seconds / c.seconds);
		morvel_kib = std::max(morvel_kib, m.peak_kib);
		cat_kib = std::max(cat_kib, c.peak_kib);
	}
	unlink((dir + "/morvel.out").c_str());
	unlink((dir + "/cat.out").c_str());

	std::FILE *f = std::fopen(listing.c_str(), "rb");
	if (f == nullptr || std::fseek(f, 0, SEEK_END) != 0)
		fail("cannot read " + listing);
	long bytes = std::ftell(f);
	std::fclose(f);
	unlink(listing.c_str());
	struct stat input;
	if (stat(argv[argc - 1], &input) != 0)
		fail(std::string("cannot read ") + argv[argc - 1]);
	long input_kib = static_cast<long>(input.st_size + 1023) / 1024;

	double ms = median(morvel_s) * 1e3, cat_ms = median(cat_s) * 1e3;
	double ns_per_byte = bytes > 0 ? ms * 1e6 / static_cast<double>(bytes) : 0;
	std::printf("%-22s %14ld %10.2f %10.2f %7.2f %8.3f %10ld %10ld %10ld\n", name.c_str(), bytes, ms, cat_ms,
	            median(ratio), ns_per_byte, morvel_kib, cat_kib, input_kib);
	std::fflush(stdout);
	std::FILE *out = std::fopen(csv.c_str(), "a");
	if (out == nullptr)
		fail("cannot write " + csv);
	std::fprintf(out, "%s,%ld,%d,%.3f,%.3f,%.3f,%.4f,%ld,%ld,%ld\n", name.c_str(), bytes, pairs, ms, cat_ms,
	             median(ratio), ns_per_byte, morvel_kib, cat_kib, input_kib);
	std::fclose(out);
	return 0;
}
