// The graph goes to dot through a socket, whose sends can refuse
// SIGPIPE one by one, and the picture comes back through a pipe; both
// are served together, so that neither side waits on a full buffer. dot
// never outlives the run: it is killed with its parent.
#include "svg.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace {

constexpr int dot_seconds = 60;

long long now_ms()
{
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

enum class talk { done, late, broken };

// Sends the graph and gathers the answer until dot closes its output;
// to is closed, and set to -1, once the graph is sent.
talk converse(int &to, int from, const std::string &graph, std::string &answer)
{
	std::size_t sent = 0;
	long long deadline = now_ms() + dot_seconds * 1000LL;
	char chunk[1 << 16];
	for (;;) {
		pollfd ends[2] = {{from, POLLIN, 0}, {to, POLLOUT, 0}};
		long long left = deadline - now_ms();
		if (left <= 0)
			return talk::late;
		int n = poll(ends, to >= 0 ? 2 : 1, static_cast<int>(left));
		if (n < 0 && errno != EINTR)
			return talk::broken;
		if (n <= 0)
			continue;
		if (to >= 0 && ends[1].revents != 0) {
			ssize_t k = send(to, graph.data() + sent, graph.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
			if (k > 0)
				sent += static_cast<std::size_t>(k);
			if ((k < 0 && errno != EAGAIN && errno != EINTR) || sent == graph.size()) {
				close(to);
				to = -1;
			}
		}
		if (ends[0].revents != 0) {
			ssize_t k = read(from, chunk, sizeof chunk);
			if (k == 0)
				break;
			if (k < 0 && errno != EAGAIN && errno != EINTR)
				return talk::broken;
			if (k > 0)
				answer.append(chunk, static_cast<std::size_t>(k));
		}
	}
	return talk::done;
}

// The dot running for this process, which a signal that ends the run
// takes down with it; dot dies with its parent however that ends.
volatile sig_atomic_t dot_pid = 0;

constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU, SIGXFSZ};

extern "C" void end_with_dot(int sig)
{
	if (dot_pid > 0)
		kill(static_cast<pid_t>(dot_pid), SIGKILL);
	signal(sig, SIG_DFL);
	raise(sig);
}

// Only calls that are safe between fork and exec: the child asks to be
// killed when its parent ends, and ends at once should that have happened
// already.
[[noreturn]] void run_dot(pid_t parent, int in, int out)
{
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	if (getppid() != parent)
		_exit(127);
	int null = open("/dev/null", O_WRONLY);
	if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || null < 0 || dup2(null, 2) < 0)
		_exit(127);
	static char name[] = "dot", format[] = "-Tsvg";
	char *argv[] = {name, format, nullptr};
	execvp(name, argv);
	_exit(127);
}

}

drawing draw_svg(const std::string &graph, std::string &svg)
{
	int in[2], out[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
		return drawing::failed;
	if (pipe2(out, O_CLOEXEC) != 0) {
		close(in[0]);
		close(in[1]);
		return drawing::failed;
	}
	// The handlers are in place, and the signals held, before the child
	// exists, so that no signal finds it unnamed.
	sigset_t ending, before;
	sigemptyset(&ending);
	struct sigaction take {
	}, saved[std::size(ending_signals)];
	take.sa_handler = end_with_dot;
	for (int sig : ending_signals)
		sigaddset(&ending, sig);
	sigprocmask(SIG_BLOCK, &ending, &before);
	for (std::size_t k = 0; k < std::size(ending_signals); k++)
		sigaction(ending_signals[k], &take, &saved[k]);
	pid_t parent = getpid();
	pid_t pid = fork();
	if (pid == 0) {
		sigprocmask(SIG_SETMASK, &before, nullptr);
		run_dot(parent, in[1], out[1]);
	}
	dot_pid = pid > 0 ? pid : 0;
	sigprocmask(SIG_SETMASK, &before, nullptr);
	close(in[1]);
	close(out[1]);
	auto restore = [&] {
		sigprocmask(SIG_BLOCK, &ending, nullptr);
		dot_pid = 0;
		for (std::size_t k = 0; k < std::size(ending_signals); k++)
			sigaction(ending_signals[k], &saved[k], nullptr);
		sigprocmask(SIG_SETMASK, &before, nullptr);
	};
	if (pid < 0) {
		restore();
		close(in[0]);
		close(out[0]);
		return drawing::failed;
	}
	std::string answer;
	talk how = converse(in[0], out[0], graph, answer);
	close(out[0]);
	if (in[0] >= 0)
		close(in[0]);
	if (how != talk::done)
		kill(pid, SIGKILL);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
		;
	restore();
	if (how != talk::done)
		return how == talk::late ? drawing::too_slow : drawing::failed;
	// A dot that cannot be run at all, found on the PATH or not, ends with 127.
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? drawing::no_dot : drawing::failed;
	std::size_t start = answer.find("<svg");
	std::size_t end = answer.rfind("</svg>");
	if (start == std::string::npos || end == std::string::npos || end < start)
		return drawing::failed;
	svg = answer.substr(start, end + 6 - start);
	return drawing::drawn;
}
