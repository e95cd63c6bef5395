// The shelf's walk: folders in name order, one thread a file at a time,
// each file's lines kept in its own slot so that the order of the
// catalogue is that of the walk.
#include "shelf.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "../image/archive.h"
#include "input.h"

namespace {

std::string error_text(int error)
{
	return std::error_code(error, std::generic_category()).message();
}

// A file to read, or a path that could not be walked (why).
struct shelf_item {
	std::string path, why;
};

// Folders are entered by their own names only: a link to a folder could
// lead the walk in a circle, and is passed as no EDT file.
void walk(const std::string &path, bool given, std::vector<shelf_item> &items, int &others)
{
	struct stat st;
	if ((given ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
		items.push_back({path, "Unable to load file: " + error_text(errno)});
		return;
	}
	if (S_ISLNK(st.st_mode) && (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))) {
		others++;
		return;
	}
	if (S_ISREG(st.st_mode)) {
		items.push_back({path, ""});
		return;
	}
	if (!S_ISDIR(st.st_mode)) {
		others++; // a device or a FIFO, which a read could wait on for ever
		return;
	}
	DIR *folder = opendir(path.c_str());
	if (folder == nullptr) {
		items.push_back({path, "Cannot read folder: " + error_text(errno)});
		return;
	}
	std::vector<std::string> names;
	errno = 0;
	while (dirent *d = readdir(folder))
		if (std::string name = d->d_name; name != "." && name != "..")
			names.push_back(name);
	int error = errno;
	closedir(folder);
	if (error != 0)
		items.push_back({path, "Cannot read folder: " + error_text(error)});
	std::sort(names.begin(), names.end());
	std::string prefix = path.back() == '/' ? path : path + "/";
	for (const std::string &name : names)
		walk(prefix + name, false, items, others);
}

// What one file gives: its lines, or that it holds no EDT file.
struct item_result {
	std::vector<shelf_line> lines;
	bool other = false;
};

item_result read_item(const shelf_item &item)
{
	item_result r;
	if (!item.why.empty()) {
		r.lines.push_back({item.path, item.why, {}});
		return r;
	}
	try {
		input_read in = read_input(item.path, nullptr, false);
		if (!in.why.empty())
			r.lines.push_back({item.path, in.why, {}});
		r.other = in.why.empty() && in.editors.empty();
		for (found_editor &f : in.editors) {
			shelf_line line{f.where, "", {}};
			examine(f.bytes, line.e, line.why);
			std::vector<std::uint8_t>().swap(f.bytes);
			r.lines.push_back(std::move(line));
		}
	} catch (const std::bad_alloc &) {
		r.lines = {{item.path, "Out of memory", {}}};
	}
	return r;
}

// The progress line: on a terminal only, from a second into the walk, and
// cleared at its end.
struct progress {
	std::atomic<std::size_t> done{0};
	std::mutex lock;
	std::string current;
};

void show_progress(progress &p, std::size_t found, const std::atomic<bool> &ended)
{
	using namespace std::chrono;
	auto start = steady_clock::now();
	bool shown = false;
	while (!ended) {
		std::this_thread::sleep_for(milliseconds(100));
		if (ended || steady_clock::now() - start < seconds(1))
			continue;
		std::string current;
		{
			std::lock_guard<std::mutex> hold(p.lock);
			current = p.current;
		}
		std::string line =
			std::to_string(p.done) + " of " + std::to_string(found) + " files: " + shown_member(current);
		std::fprintf(stderr, "\r\033[K%.200s", line.c_str());
		std::fflush(stderr);
		shown = true;
	}
	if (shown) {
		std::fputs("\r\033[K", stderr);
		std::fflush(stderr);
	}
}

}

shelf walk_shelf(const std::vector<const char *> &paths, unsigned jobs)
{
	shelf s;
	std::vector<shelf_item> items;
	for (const char *path : paths)
		walk(path, true, items, s.others);

	std::vector<item_result> results(items.size());
	std::atomic<std::size_t> next{0};
	progress p;
	auto work = [&] {
		for (std::size_t k; (k = next++) < items.size();) {
			{
				std::lock_guard<std::mutex> hold(p.lock);
				p.current = items[k].path;
			}
			results[k] = read_item(items[k]);
			p.done++;
		}
	};
	std::atomic<bool> ended{false};
	std::thread watcher;
	if (isatty(fileno(stderr)) == 1)
		watcher = std::thread(show_progress, std::ref(p), items.size(), std::cref(ended));
	std::vector<std::thread> threads;
	for (unsigned j = 1; j < std::max(1u, jobs) && j < items.size(); j++)
		threads.emplace_back(work);
	work();
	for (std::thread &t : threads)
		t.join();
	ended = true;
	if (watcher.joinable())
		watcher.join();

	std::map<std::string, int> first_of;
	for (item_result &r : results) {
		s.others += r.other ? 1 : 0;
		for (shelf_line &line : r.lines) {
			int number = static_cast<int>(s.lines.size()) + 1;
			if (line.why.empty()) {
				auto [at, added] = first_of.emplace(line.e.digest, number);
				line.same_as = added ? 0 : at->second;
			}
			s.failed = s.failed || !line.why.empty() || !line.e.unread.empty();
			s.lines.push_back(std::move(line));
		}
	}
	return s;
}
