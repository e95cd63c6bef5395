// The listing goes out through one large buffer. With both standard
// streams sent to one file, as `morvel GAME > FILE 2>&1` does, a reader
// finds the banner, then the listing as far as it was written, then the
// message that ended the run, never a message inside the listing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "support.h"

namespace {

// Both streams on one file; the file and the status.
Result run_into_one_file(const Scratch &where, const std::vector<std::string> &args)
{
	std::string both = where.path(".both");
	int fd = open_output(both);
	int pid = spawn_morvel({args, where.dir, -1, fd, fd});
	close(fd);
	int status = wait_morvel(pid);
	return {read_file(both), "", status};
}

// Entries sharing one list of codes: a listing of about 25 bytes a code
// from a few kilobytes of image; with the fault, a last entry whose list
// lies outside the image stops the run after all of that.
Bytes shared_list(std::size_t entries, std::size_t codes, bool fault)
{
	Bytes image = lay_out(Database{}, edt80);
	// Condition code 16 is INVEN, which takes no parameter.
	std::size_t list = append(image, Bytes(codes, 16) + Bytes{255, 255});
	std::size_t table = append(image, Bytes(4 * entries + 5, 0));
	put_word(image, header::action_table, address(edt80, table));
	for (std::size_t i = 0; i <= entries; i++) {
		put_byte(image, table + 4 * i, i < entries || fault ? 1 : 0);
		put_word(image, table + 4 * i + 2, i < entries ? address(edt80, list) : 0xffff);
	}
	return image;
}

// A message of normal and inverse words that runs to the image's end
// without an end mark.
Bytes text_off_the_end(std::size_t words)
{
	Database db;
	db.messages = {text("first")};
	Bytes image = lay_out(db, edt80);
	std::size_t at = image.size();
	for (std::size_t k = 0; k < words; k++)
		append(image, k % 3 ? chars("plain ") : inverse("marked "));
	put_word(image, get_word(image, header::message_texts) - edt80.data_address, address(edt80, at));
	return image;
}

struct merged_case {
	const char *what;
	Bytes image;
	bool inverse;
	const char *ending;
};

TEST(OneFile, MessageFollowsAllOfTheListingWrittenBeforeIt)
{
	const merged_case cases[] = {
		{"a short listing stopped by a fault", shared_list(3, 10, true), false,
	         "Out-of-range pointer offset\n"},
		{"a long listing stopped by a fault", shared_list(400, 1000, true), false,
	         "Out-of-range pointer offset\n"},
		{"a long text that leaves the image", text_off_the_end(60000), true, "Out-of-range pointer offset\n"},
		{"a short complete listing", shared_list(3, 10, false), false, "Done.\n"},
		{"a long complete listing", shared_list(400, 1000, false), false, "Done.\n"},
	};
	const std::string head = banner("EDT80.EXE");
	for (const merged_case &c : cases) {
		Result apart = list_image(c.image, edt80, c.inverse);
		ASSERT_EQ(apart.err, head + c.ending) << c.what;

		Scratch s;
		write_file(s.path("EDT80.EXE"), edt_file(c.image, edt80));
		std::vector<std::string> args = {"EDT80.EXE"};
		if (c.inverse)
			args.insert(args.begin(), "-i");
		EXPECT_EQ(run_into_one_file(s, args), (Result{head + apart.out + c.ending, "", apart.status}))
			<< c.what;
	}
}

}
