// The two reads of the image: their range edges, the byte order of 16-bit
// values, and a game address below the image's start.
#include <gtest/gtest.h>

#include "../src/image/digest.h"
#include "../src/image/image.h"
#include "support.h"

namespace {

const testing::Matcher<const std::string &> out_of_range = std::string("Out-of-range pointer offset\n");

// A five-byte image in place of a loaded one, for the reads alone.
class ImageReads : public testing::Test {
protected:
	static constexpr std::uint8_t bytes[5] = {1, 2, 200, 40, 255};

	void SetUp() override
	{
		buffer = bytes;
		buffer_size = sizeof bytes;
		bit_order = 0;
	}

	void TearDown() override
	{
		buffer = nullptr;
		buffer_size = 0;
		bit_order = 0;
	}
};

TEST_F(ImageReads, ByteInsideIsItsUnsignedValue)
{
	EXPECT_EQ(read_byte(0), 1);
	EXPECT_EQ(read_byte(2), 200);
	EXPECT_EQ(read_byte(4), 255);
}

TEST_F(ImageReads, WordIsLowByteFirst)
{
	EXPECT_EQ(read_word(0), 513);
	EXPECT_EQ(read_word(3), 40 + 255 * 256);
	bit_order = 1;
	EXPECT_EQ(read_word(0), 258);
	EXPECT_EQ(read_word(3), 40 * 256 + 255);
}

// A word needs both its bytes inside: -1 fails although its second byte,
// offset 0, is there. An offset that a narrower type would wrap into the
// image must fail too.
TEST_F(ImageReads, OutsideStopsTheRun)
{
	const offset_t wraps_to_zero = offset_t{1} << 32;
	for (offset_t pos : {offset_t{5}, offset_t{-1}, offset_t{6}, wraps_to_zero}) {
		SCOPED_TRACE(pos);
		EXPECT_EXIT(read_byte(pos), testing::ExitedWithCode(1), out_of_range);
	}
	for (offset_t pos : {offset_t{4}, offset_t{-1}, offset_t{5}, wraps_to_zero}) {
		SCOPED_TRACE(pos);
		EXPECT_EXIT(read_word(pos), testing::ExitedWithCode(1), out_of_range);
	}
}

// A game address one below the image's start is offset -1, not a position
// at the far end.
TEST(ImageAddresses, BelowTheImageStopsTheRun)
{
	const std::uint16_t below = static_cast<std::uint16_t>(edt80.data_address - 1);

	Database db;
	db.messages = {text("Hello")};
	Bytes image = lay_out(db, edt80);
	std::string title = through_title(list_image(image).out, "Message text");
	std::size_t table = get_word(image, header::message_texts) - edt80.data_address;
	put_word(image, table, below);
	EXPECT_EQ(list_image(image), stopped(title + "Message   0\n"));

	Bytes vocabulary_below = lay_out(Database{}, edt80);
	put_word(vocabulary_below, header::vocabulary, static_cast<std::uint16_t>(edt80.data_address - 5));
	EXPECT_EQ(list_image(vocabulary_below), stopped(banner(edt80.file_name)));
}

// The digest that names a database's contents, against the standard's own
// examples: no bytes, and "abc".
TEST(Digest, Sha256OfKnownBytes)
{
	EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
	EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}
