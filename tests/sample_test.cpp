// The sample game's complete listing, in both variants, with and without
// inverse-video marks, byte for byte against tests/golden/. After changing
// the sample, list it afresh from the build's sample folder, for example
//   cd build/sample && ../morvel -i EDT40.EXE > ../../tests/golden/sample40-i.txt
// and read the differences before keeping them.
#include <gtest/gtest.h>

#include <filesystem>

#include "support.h"

namespace {

std::string golden(const std::string &name)
{
	return read_file(std::string(GOLDEN_DIR) + "/" + name);
}

struct GoldenCase {
	const char *file;
	bool inverse;
	const char *out, *err;
};

// clang-format off
constexpr GoldenCase golden_cases[] = {
	{"EDT80.EXE", false, "sample80.txt",   "sample80-stderr.txt"},
	{"EDT80.EXE", true,  "sample80-i.txt", "sample80-stderr.txt"},
	{"EDT40.EXE", false, "sample40.txt",   "sample40-stderr.txt"},
	{"EDT40.EXE", true,  "sample40-i.txt", "sample40-stderr.txt"},
};
// clang-format on

// Each file is listed by its bare name from a scratch folder, so that the
// banner on standard error does not depend on where the build lives.
TEST(Sample, ListingMatchesGolden)
{
	for (const GoldenCase &c : golden_cases) {
		SCOPED_TRACE(c.out);
		Scratch s;
		std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/" + c.file, s.path(c.file));
		std::vector<std::string> args;
		if (c.inverse)
			args.push_back("-i");
		args.push_back(c.file);
		EXPECT_EQ(run_morvel(s, args), (Result{golden(c.out), golden(c.err), 0}));
	}
}

}
