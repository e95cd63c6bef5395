// The language server's latency: morvel --lsp on a generated source of
// 10,000 lines, one line changed at a time, timed from the change sent to
// its diagnostics received. Prints the median and the slowest of the runs.
//
//   bench_lsp MORVEL RUNS
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// The parent's pipe ends, set in main once the server is forked; send and receive share them.
int to_server, from_server;
// Bytes read but not yet parsed. One read may bring half a message or several, so what follows a
// message stays here for the next receive.
std::string unread;

// The length counts the bytes of the body alone. A pipe may accept only part of a large message,
// such as the opened source, so the write is repeated from where it stopped.
void send(const json &m)
{
	std::string body = m.dump();
	std::string all = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
	for (std::size_t done = 0; done < all.size();) {
		ssize_t n = write(to_server, all.data() + done, all.size() - done);
		if (n <= 0)
			std::exit(1);
		done += static_cast<std::size_t>(n);
	}
}

// Blocks until one whole message is in. The number is taken from character 16, just past
// "Content-Length: ", so that header must come first; the body starts 4 bytes after the end of the
// headers, past the blank line.
json receive()
{
	auto more = [] {
		char bytes[65536];
		ssize_t n = read(from_server, bytes, sizeof bytes);
		if (n <= 0) {
			std::fprintf(stderr, "bench_lsp: the server ended\n");
			std::exit(1);
		}
		unread.append(bytes, static_cast<std::size_t>(n));
	};
	std::size_t end;
	while ((end = unread.find("\r\n\r\n")) == std::string::npos)
		more();
	std::size_t length = std::stoul(unread.substr(16, end - 16));
	while (unread.size() < end + 4 + length)
		more();
	json m = json::parse(unread.substr(end + 4, length));
	unread.erase(0, end + 4 + length);
	return m;
}

// About 10,000 lines of every kind, each number naming something.
std::string source()
{
	std::string s;
	for (int w = 1; w <= 200; w++)
		s += "word W" + std::to_string(w) + " " + std::to_string(w) + "\n";
	s += "word * 255\n";
	for (int m = 0; m < 250; m++)
		s += "message " + std::to_string(m) + " The wind cuts straight {through} you, message " +
		     std::to_string(m) + ".\n";
	for (int l = 0; l < 250; l++) {
		s += "location " + std::to_string(l) + " A windswept place on the cliff, number " + std::to_string(l) +
		     ".\n";
		for (int e = 1; e <= 3; e++)
			s += "  exit W" + std::to_string(e) + " " + std::to_string((l + e) % 250) + "\n";
	}
	for (int o = 0; o < 250; o++)
		s += "object " + std::to_string(o) + " " + std::to_string(o) + " A small brass thing\n";
	// The lines before this come to 1,701 and each entry adds 5, so the line limit ends the loop,
	// at 9,991 lines.
	for (int a = 0; s.size() < 10000 * 30 && std::count(s.begin(), s.end(), '\n') < 9990; a++) {
		s += "action W" + std::to_string(1 + a % 200) + " *\n";
		s += "  if AT " + std::to_string(a % 250) + "\n  if PRESENT " + std::to_string(a % 250) + "\n";
		s += "  do MESSAGE " + std::to_string(a % 250) + "\n  do DONE\n";
	}
	return s;
}

}

int main(int argc, char **argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: bench_lsp MORVEL RUNS\n");
		return 2;
	}
	int in[2], out[2];
	if (pipe(in) != 0 || pipe(out) != 0)
		return 1;
	pid_t pid = fork();
	if (pid == 0) {
		dup2(in[0], 0);
		dup2(out[1], 1);
		// Were the child to keep this write end, its own input would never reach end of file when
		// the parent closes its side.
		close(in[1]);
		close(out[0]);
		execl(argv[1], "morvel", "--lsp", nullptr);
		_exit(127);
	}
	close(in[0]);
	// With the parent's copy closed, a server that dies gives receive an end of file instead of a
	// wait without end.
	close(out[1]);
	to_server = in[1];
	from_server = out[0];
	std::string text = source();
	long lines = std::count(text.begin(), text.end(), '\n');
	send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}});
	receive();
	send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
	const std::string uri = "file:///bench.game";
	send({{"jsonrpc", "2.0"},
	      {"method", "textDocument/didOpen"},
	      {"params", {{"textDocument", {{"uri", uri}, {"version", 0}, {"text", text}}}}}});
	// Takes the diagnostics of the opened text, so that the first timed change does not receive
	// them as its own.
	receive();
	int runs = std::atoi(argv[2]);
	std::vector<double> ms;
	for (int k = 1; k <= runs; k++) {
		// A message's number typed over, wrong every other time.
		int line = 201 + k % 250;
		json range = {{"start", {{"line", line}, {"character", 8}}},
		              {"end", {{"line", line}, {"character", 9}}}};
		auto start = std::chrono::steady_clock::now();
		send({{"jsonrpc", "2.0"},
		      {"method", "textDocument/didChange"},
		      {"params",
		       {{"textDocument", {{"uri", uri}, {"version", k}}},
		        {"contentChanges",
		         {{{"range", range}, {"text", k % 2 ? "x" : std::to_string((line - 201) % 10)}}}}}}});
		json d = receive();
		ms.push_back(
			std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
		if (d.value("method", "") != "textDocument/publishDiagnostics")
			return 1;
	}
	// Sorting puts the slowest last; for an even count the median is the upper of the middle two.
	std::sort(ms.begin(), ms.end());
	std::printf("lsp diagnostics after a change, %ld lines (%zu KiB): median %.2f ms, slowest %.2f ms of %d (goal "
	            "50 ms: %s)\n",
	            lines, text.size() / 1024, ms[ms.size() / 2], ms.back(), runs,
	            ms[ms.size() / 2] <= 50 ? "met" : "missed");
	send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
	receive();
	send({{"jsonrpc", "2.0"}, {"method", "exit"}});
	close(to_server);
	int status;
	waitpid(pid, &status, 0);
	return 0;
}
