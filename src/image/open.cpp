// Opening the input: the file as given, recognised and loaded. A regular
// file that may hold a source is mapped, and recognised and loaded from its
// mapping; the listing's views read a regular file in place. A pipe, a
// FIFO or a device cannot be positioned for the probes and the image, so
// it is read to its end first and recognised from those bytes.
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive.h"
#include "image.h"

const char *member_wanted;
const char *input_name;

namespace {

std::string member_name; // input_name of an archive's member

bool regular_file(std::FILE *stream)
{
	struct stat st;
	return fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode);
}

// A regular file that holds bytes becomes the stream's bytes as a mapping
// of it, and is closed; anything else is left open as it is.
bool map_input()
{
	struct stat st;
	if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
	    static_cast<std::uint64_t>(st.st_size) > SIZE_MAX)
		return false;
	std::size_t size = static_cast<std::size_t>(st.st_size);
	void *mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(fp), 0);
	if (mapped == MAP_FAILED)
		return false;
	stream_bytes = static_cast<std::uint8_t *>(mapped);
	stream_size = static_cast<offset_t>(size);
	stream_mapped = true;
	std::fclose(fp);
	fp = nullptr;
	return true;
}

// Every way of opening the input starts here. A regular file is read in
// place if in_place asks, as the listing always read it: a file cut short
// while read is then told, where a cut mapping would end the run by a
// signal. Else it is mapped, or read to its end as a stream is.
void open_input(const char *path, bool in_place)
{
	input_name = path;
	fp = std::fopen(path, "rb");
	if (fp == nullptr)
		fatal("Unable to load file");
	if (in_place && regular_file(fp))
		return;
	if (!map_input())
		read_stream();
}

// A text that is the mapping itself is read ahead, as the parse will read
// it whole.
std::string_view stream_text()
{
	std::size_t size = static_cast<std::size_t>(stream_size);
	if (stream_mapped)
		madvise(stream_bytes, size, MADV_WILLNEED);
	return std::string_view(reinterpret_cast<const char *>(stream_bytes), size);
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

void open_member(const char *path)
{
	archive_source from{stream_bytes, static_cast<std::size_t>(stream_size), fp != nullptr ? fileno(fp) : -1};
	std::vector<std::string> found;
	std::vector<std::uint8_t> kept;
	std::string why;
	archive_outcome read = read_members(
		from, member_wanted,
		[&](const std::string &member, std::vector<std::uint8_t> &bytes) {
			if (found.empty())
				kept.swap(bytes);
			found.push_back(member);
		},
		why);
	if (read == archive_outcome::not_archive && member_wanted != nullptr)
		fatal("Option --member needs an archive");
	if (read == archive_outcome::not_archive)
		return;
	if (read == archive_outcome::failed)
		fatal(why.c_str());
	if (found.empty() && member_wanted != nullptr)
		fatal(("Archive holds no member " + shown_member(member_wanted)).c_str());
	if (found.empty())
		fatal("Archive holds no ADVENTUREWRITER file");
	if (found.size() > 1) {
		std::string names = "Archive holds " + std::to_string(found.size()) +
		                    " ADVENTUREWRITER files; --member PATH chooses one:";
		for (const std::string &member : found)
			names += "\n  " + shown_member(member);
		fatal(names.c_str());
	}
	if (fp != nullptr)
		std::fclose(fp);
	fp = nullptr;
	release_stream();
	stream_bytes = mem_alloc(std::max<offset_t>(1, static_cast<offset_t>(kept.size())));
	if (!kept.empty())
		std::memcpy(stream_bytes, kept.data(), kept.size());
	stream_size = static_cast<offset_t>(kept.size());
	member_name = std::string(path) + ":" + shown_member(found[0]);
	input_name = member_name.c_str();
}

void open_database(const char *path)
{
	open_input(path, true);
	// An archive is told by its content once the file is no EDT file, so
	// that an EDT file is read exactly as it always was.
	if (identified() && member_wanted == nullptr) {
		load_image();
		return;
	}
	open_member(path);
	identify_variant();
	load_image();
}

bool open_database_or_text(const char *path, std::string_view &text)
{
	open_input(path, false);
	if (!has_signature() || member_wanted != nullptr)
		open_member(path);
	if (!has_signature() && text_like(stream_bytes, static_cast<std::size_t>(stream_size))) {
		text = stream_text();
		return false;
	}
	identify_variant();
	load_image();
	return true;
}

bool open_database_if_signed(const char *path, std::string_view &bytes)
{
	open_input(path, false);
	if (!has_signature() || member_wanted != nullptr)
		open_member(path);
	if (!has_signature()) {
		bytes = stream_text();
		return false;
	}
	identify_variant();
	load_image();
	return true;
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

// The text after the last slash, or failing any slash, after the last
// backslash, so that DOS paths show their file name too.
const char *last_component(const char *path)
{
	const char *cut = std::strrchr(path, '/');
	if (cut == nullptr)
		cut = std::strrchr(path, '\\');
	return cut == nullptr ? path : cut + 1;
}
