/*
 * Reads one path and sorts it by content. The first bytes decide whether it is an EDT file, which
 * is then read whole; otherwise the archive reader gets the same descriptor and hands back members
 * one by one. A file that is neither can be kept as text. Failures return as a message in why.
 */
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "../image/archive.h"
#include "../image/image.h"

namespace {

// The file from its start to its end, or to count bytes; false at an error.
bool read_bytes(int fd, std::vector<std::uint8_t> &bytes, std::size_t count = SIZE_MAX)
{
	std::uint8_t block[1 << 16];
	while (bytes.size() < count) {
		// Asks only for what is still missing: after a short read of 4096 towards 6720, the next
		// asks for 2624.
		ssize_t n = read(fd, block, std::min(sizeof block, count - bytes.size()));
		if (n < 0)
			return false;
		if (n == 0)
			break;
		bytes.insert(bytes.end(), block, block + n);
	}
	return true;
}

std::string error_text(int error)
{
	return std::error_code(error, std::generic_category()).message();
}

// The probes of every variant lie in these first bytes.
constexpr std::size_t probe_size = 6720;

}

input_read read_input(const std::string &path, const char *wanted, bool keep_text)
{
	input_read r;
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		r.why = "Unable to load file: " + error_text(errno);
		return r;
	}
	std::vector<std::uint8_t> bytes;
	bool whole = read_bytes(fd, bytes, probe_size);
	// The second call appends from where the probe stopped, so bytes must not be cleared between
	// them.
	if (whole && wanted == nullptr && editor_width(bytes.data(), static_cast<offset_t>(bytes.size())) != 0)
		whole = read_bytes(fd, bytes);
	if (!whole) {
		r.why = "Cannot read block in file: " + error_text(errno);
	} else if (wanted == nullptr && editor_width(bytes.data(), static_cast<offset_t>(bytes.size())) != 0) {
		r.editors.push_back({path, std::move(bytes)});
	} else {
		archive_source from{nullptr, 0, fd};
		archive_outcome read = read_members(
			from, wanted,
			[&](const std::string &member, std::vector<std::uint8_t> &b) {
				r.editors.push_back({path + ":" + shown_member(member), std::move(b)});
			},
			r.why);
		r.archive = read != archive_outcome::not_archive;
		if (!r.archive && wanted != nullptr)
			r.why = "Option --member needs an archive";
		if (!r.archive && keep_text && r.why.empty()) {
			bytes.clear();
			// The descriptor has moved past the probed bytes, so the text needs a rewind.
			if (lseek(fd, 0, SEEK_SET) != 0 || !read_bytes(fd, bytes))
				r.why = "Cannot read block in file: " + error_text(errno);
			r.text.assign(bytes.begin(), bytes.end());
		}
	}
	close(fd);
	return r;
}
