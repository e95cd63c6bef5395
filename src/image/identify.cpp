// An EDT executable is told by a signature stored complemented at a file
// offset that depends on its variant; the variant fixes where the image
// starts in the file, its game address, and the text width.
#include <cstdint>
#include <cstring>

#include "image.h"

constexpr char security[] = "NOTWORNCARRIEDNOTCARRCHANCE";
constexpr int security_length = sizeof security - 1;

namespace {
struct edt_variant {
	long signature_at;
	offset_t header_at;
	offset_t data_address;
	int width;
};

// Probed in this order: the first signature found decides.
constexpr edt_variant variants[] = {
	{6693, 11156, 6244, 80}, // EDT80.EXE
	{5893, 10356, 5444, 40}, // EDT40.EXE
};

// The probe's block, from the bytes a stream gave or from the file. On the
// file a position past its end shows up as a short read.
bool read_probe(std::uint8_t *block, long offset)
{
	if (stream_bytes != nullptr) {
		if (offset > stream_size || stream_size - offset < security_length)
			return false;
		std::memcpy(block, stream_bytes + offset, security_length);
		return true;
	}
	std::fseek(fp, offset, SEEK_SET);
	return std::fread(block, 1, security_length, fp) == security_length;
}

bool signed_block(const std::uint8_t *block)
{
	for (int k = 0; k < security_length; k++)
		if ((block[k] ^ 255) != static_cast<std::uint8_t>(security[k]))
			return false;
	return true;
}

}

int check_file(long offset)
{
	std::uint8_t block[security_length];
	if (!read_probe(block, offset))
		fatal("Cannot read block in file");
	return signed_block(block) ? 1 : 0;
}

bool has_signature()
{
	return editor_width(stream_bytes, stream_size) != 0;
}

int editor_width(const std::uint8_t *bytes, offset_t size)
{
	for (const edt_variant &v : variants)
		if (size >= v.signature_at + security_length && signed_block(bytes + v.signature_at))
			return v.width;
	return 0;
}

offset_t editor_header_at(int width)
{
	for (const edt_variant &v : variants)
		if (v.width == width)
			return v.header_at;
	return 0;
}

offset_t editor_data_address(int width)
{
	for (const edt_variant &v : variants)
		if (v.width == width)
			return v.data_address;
	return 0;
}

bool identified()
{
	std::uint8_t block[security_length];
	for (const edt_variant &v : variants) {
		if (!read_probe(block, v.signature_at))
			return false;
		if (signed_block(block)) {
			offset_header = v.header_at;
			offset_data = v.data_address;
			screen_width = v.width;
			return true;
		}
	}
	return false;
}

bool signed_bytes(std::string_view bytes)
{
	for (const edt_variant &v : variants)
		if (static_cast<std::size_t>(v.signature_at) + security_length <= bytes.size() &&
		    signed_block(reinterpret_cast<const std::uint8_t *>(bytes.data()) + v.signature_at))
			return true;
	return false;
}

void identify_variant()
{
	for (const edt_variant &v : variants) {
		if (check_file(v.signature_at)) {
			offset_header = v.header_at;
			offset_data = v.data_address;
			screen_width = v.width;
			return;
		}
	}
	fatal("Invalid ADVENTUREWRITER file");
}
