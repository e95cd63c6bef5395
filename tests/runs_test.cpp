// The views keep nothing from one run to the next: run one after another
// in one process, as the fuzzer runs them, each gives what it gives in a
// process of its own.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../src/image/image.h"
#include "../src/views/views.h"
#include "damage.h"
#include "support.h"

namespace {

struct view_run {
	std::vector<std::string> args; // as the program takes them
	std::function<int()> run;      // the same run, in process
};

// Each run in turn in one child, in the folder, with standard output and
// error going to files of its own.
std::vector<Result> in_one_process(const Scratch &where, const std::vector<view_run> &runs)
{
	std::fflush(nullptr);
	pid_t child = fork();
	if (child == 0) {
		if (chdir(where.dir.c_str()) != 0)
			_exit(2);
		for (std::size_t k = 0; k < runs.size(); k++) {
			std::string name = ".run" + std::to_string(k);
			int out = open((name + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
			int err = open((name + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
			if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
				_exit(2);
			close(out);
			close(err);
			int status = runs[k].run();
			std::fflush(nullptr);
			write_file(name + ".status", Bytes(1, static_cast<std::uint8_t>(status)));
			release_image();
		}
		_exit(0);
	}
	int status = -1;
	waitpid(child, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	std::vector<Result> results;
	for (std::size_t k = 0; k < runs.size(); k++) {
		std::string name = where.path(".run" + std::to_string(k));
		results.push_back({read_file(name + ".out"), read_file(name + ".err"),
		                   static_cast<unsigned char>(read_file(name + ".status").at(0))});
	}
	return results;
}

// A damaged game first, every view of it, then the whole one: a fault
// told quietly in one run, a word, a name or a piece of a page made in
// another, would change the next.
TEST(Runs, ViewsInOneProcessGiveWhatEachGivesAlone)
{
	Scratch s;
	std::vector<Damage> damaged = damages();
	ASSERT_EQ(std::string(damaged[2].table), "locations");
	write_file(s.path("whole.edt"), edt_file(lay_out(whole_game(), edt80), edt80));
	// Damaged where the views read a second time: the words, the location
	// texts, the entries' lists.
	const std::vector<std::string> files = {"words.edt", "texts.edt", "lists.edt", "whole.edt"};
	const Damage *chosen[] = {&damaged.front(), &damaged[2], &damaged.back()};
	for (int k = 0; k < 3; k++)
		write_file(s.path(files[static_cast<std::size_t>(k)]), edt_file(chosen[k]->image, edt80));

	std::vector<view_run> runs;
	auto add = [&runs](std::vector<std::string> args, std::function<int()> run) {
		runs.push_back({std::move(args), std::move(run)});
	};
	static const std::vector<const char *> checked = {"texts.edt", "whole.edt"};
	// The check of several files examines each image quietly.
	add({"--check", "texts.edt", "whole.edt"}, [] { return check_files(checked); });
	for (const std::string &f : files) {
		const char *path = f.c_str();
		add({"--json", f}, [path] { return export_json(path); });
		add({"--html", f}, [path] { return export_html(path); });
		add({"--map", f}, [path] { return export_map(path); });
		add({"--source", "--names", f}, [path] { return export_source(path, false, true); });
		add({"--source", f}, [path] { return export_source(path); });
		add({"--check", f}, [path] { return check_database(path); });
	}
	std::vector<Result> together = in_one_process(s, runs);
	ASSERT_EQ(together.size(), runs.size());
	for (std::size_t k = 0; k < runs.size(); k++) {
		SCOPED_TRACE(testing::PrintToString(runs[k].args));
		EXPECT_EQ(together[k], run_morvel(s, runs[k].args));
	}
	// The damaged games are told on standard error, and the whole is not.
	EXPECT_NE(together[1].err, "");
	EXPECT_EQ(together.back(), (Result{"", "", 0}));
}

}
