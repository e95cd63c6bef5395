// Opening the input: the file as given, recognised and loaded. A pipe, a
// FIFO or a device cannot be positioned for the probes and the image, so
// it is read to its end first and recognised from those bytes.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "image.h"

namespace {

// Only a regular file is read in place, as it always was.
bool regular_file(std::FILE *stream)
{
	struct stat st;
	return fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode);
}

// A text, though a stray NUL may have got into it: fewer NULs than lines,
// where the zero filler of an executable has far more.
bool text_like(const std::uint8_t *bytes, std::size_t size)
{
	if (std::memchr(bytes, 0, size) == nullptr)
		return true;
	const std::uint8_t *end = bytes + size;
	return std::count(bytes, end, std::uint8_t{0}) <= std::count(bytes, end, std::uint8_t{'\n'});
}

}

// Doubling keeps the reads few; past the largest size that both a size_t
// and an image offset hold doubled, there is no room to grow.
void read_stream()
{
	constexpr offset_t first_size = offset_t{1} << 16;
	constexpr std::uint64_t largest = std::min<std::uint64_t>(SIZE_MAX, INT64_MAX) / 2;
	offset_t capacity = first_size;
	stream_bytes = mem_alloc(capacity);
	stream_size = 0;
	for (;;) {
		if (stream_size == capacity) {
			if (static_cast<std::uint64_t>(capacity) > largest)
				fatal("Out of memory");
			capacity *= 2;
			stream_bytes = mem_grow(stream_bytes, capacity);
		}
		std::size_t room = static_cast<std::size_t>(capacity - stream_size);
		std::size_t got = std::fread(stream_bytes + stream_size, 1, room, fp);
		stream_size += static_cast<offset_t>(got);
		if (got < room) {
			if (std::ferror(fp))
				fatal("Cannot read block in file");
			break;
		}
	}
	std::fclose(fp);
	fp = nullptr;
}

void open_database(const char *path)
{
	fp = std::fopen(path, "rb");
	if (fp == nullptr)
		fatal("Unable to load file");
	if (!regular_file(fp))
		read_stream();
	identify_variant();
	load_image();
}

bool open_database_or_text(const char *path, std::string_view &text)
{
	fp = std::fopen(path, "rb");
	if (fp == nullptr)
		fatal("Unable to load file");
	read_stream();
	std::size_t size = static_cast<std::size_t>(stream_size);
	if (!has_signature() && text_like(stream_bytes, size)) {
		text = std::string_view(reinterpret_cast<const char *>(stream_bytes), size);
		return false;
	}
	identify_variant();
	load_image();
	return true;
}

bool open_database_if_signed(const char *path, std::string_view &bytes)
{
	fp = std::fopen(path, "rb");
	if (fp == nullptr)
		fatal("Unable to load file");
	read_stream();
	if (!has_signature()) {
		bytes = std::string_view(reinterpret_cast<const char *>(stream_bytes), static_cast<std::size_t>(stream_size));
		return false;
	}
	identify_variant();
	load_image();
	return true;
}

// The text after the last slash, or failing any slash, after the last
// backslash, so that DOS paths show their file name too.
const char *last_component(const char *path)
{
	const char *cut = std::strrchr(path, '/');
	if (cut == nullptr)
		cut = std::strrchr(path, '\\');
	return cut == nullptr ? path : cut + 1;
}
