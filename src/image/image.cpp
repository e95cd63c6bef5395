// The image: loading it once from the open file, and the only two ways
// of reading it, both range-checked.
#include "image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

std::FILE *fp;
std::uint8_t *stream_bytes;
offset_t stream_size;
bool stream_mapped;
int inverse_video;
offset_t offset_header;
offset_t offset_data;
int screen_width;
int bit_order;
const std::uint8_t *buffer;
offset_t buffer_size;

int read_byte(offset_t pos)
{
	if (pos < 0 || pos >= buffer_size)
		fatal("Out-of-range pointer offset");
	return buffer[pos];
}

int read_word(offset_t pos)
{
	if (pos < 0 || pos >= buffer_size - 1)
		fatal("Out-of-range pointer offset");
	int first = buffer[pos], second = buffer[pos + 1];
	return bit_order == 0 ? first | second << 8 : first << 8 | second;
}

// Both EDT variants store 16-bit values low byte first.
int check_bit_order()
{
	return 0;
}

// A size that no block can have is as much a failure as a refused one.
std::uint8_t *mem_alloc(offset_t size)
{
	void *block = nullptr;
	if (size > 0 && static_cast<std::uint64_t>(size) <= SIZE_MAX)
		block = std::malloc(static_cast<std::size_t>(size));
	if (block == nullptr)
		fatal("Out of memory");
	return static_cast<std::uint8_t *>(block);
}

// Resizes a block from mem_alloc. When the new size cannot be had the run
// stops and the old block stays valid, held by the caller.
std::uint8_t *mem_grow(std::uint8_t *block, offset_t size)
{
	void *grown = nullptr;
	if (size > 0 && static_cast<std::uint64_t>(size) <= SIZE_MAX)
		grown = std::realloc(block, static_cast<std::size_t>(size));
	if (grown == nullptr)
		fatal("Out of memory");
	return static_cast<std::uint8_t *>(grown);
}

namespace {

// A stream's image is already in memory: it is moved to the front of the
// bytes read, which then become the buffer, so that one copy is held.
void take_stream_image()
{
	if (stream_size - offset_header <= 0)
		fatal("Cannot read block in file");
	buffer_size = stream_size - offset_header;
	std::size_t size = static_cast<std::size_t>(buffer_size);
	std::memmove(stream_bytes, stream_bytes + offset_header, size);
	// Giving back the rest cannot fail in a way that matters: the block
	// as it stands serves as well.
	void *shrunk = std::realloc(stream_bytes, size);
	buffer = shrunk != nullptr ? static_cast<std::uint8_t *>(shrunk) : stream_bytes;
	stream_bytes = nullptr;
	stream_size = 0;
}

// A mapped file's image is copied out of it a block at a time, each block
// let go of once copied, so that the run holds the image once, as when the
// file was read into it.
void copy_mapped_image()
{
	if (stream_size - offset_header <= 0)
		fatal("Cannot read block in file");
	buffer_size = stream_size - offset_header;
	std::uint8_t *image = mem_alloc(buffer_size);
	buffer = image;
	constexpr offset_t block = offset_t{1} << 20; // a multiple of any page
	for (offset_t at = 0; at < stream_size; at += block) {
		offset_t end = std::min(at + block, stream_size), from = std::max(at, offset_header);
		if (from < end)
			std::memcpy(image + (from - offset_header), stream_bytes + from,
			            static_cast<std::size_t>(end - from));
		madvise(stream_bytes + at, static_cast<std::size_t>(end - at), MADV_DONTNEED);
	}
	release_stream();
}

}

void release_stream()
{
	if (stream_mapped)
		munmap(stream_bytes, static_cast<std::size_t>(stream_size));
	else
		std::free(stream_bytes);
	stream_bytes = nullptr;
	stream_size = 0;
	stream_mapped = false;
}

// The image is everything from offset_header to the end of the file,
// read as one block.
void load_image()
{
	bit_order = check_bit_order();
	if (stream_mapped) {
		copy_mapped_image();
		return;
	}
	if (stream_bytes != nullptr) {
		take_stream_image();
		return;
	}
	if (std::fseek(fp, 0, SEEK_END) != 0)
		fatal("Cannot read block in file");
	offset_t length = std::ftell(fp);
	if (length < 0 || length - offset_header <= 0)
		fatal("Cannot read block in file");
	buffer_size = length - offset_header;
	std::uint8_t *image = mem_alloc(buffer_size);
	// Held from the start, so that whatever ends a run early can release it.
	buffer = image;
	std::size_t size = static_cast<std::size_t>(buffer_size);
	if (std::fseek(fp, offset_header, SEEK_SET) != 0 || std::fread(image, 1, size, fp) != size)
		fatal("Cannot read block in file");
	std::fclose(fp);
	fp = nullptr;
}

void release_image()
{
	if (fp != nullptr)
		std::fclose(fp);
	fp = nullptr;
	release_stream();
	std::free(const_cast<std::uint8_t *>(buffer));
	buffer = nullptr;
	buffer_size = 0;
	inverse_video = 0;
	offset_header = 0;
	offset_data = 0;
	screen_width = 0;
	bit_order = 0;
}
