// Reading an archive's members through libarchive. Only the formats and
// filters that the library decodes itself are enabled: none of them runs
// another program, and none takes a text or an empty file for an archive.
#include "archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "image.h"

std::uint64_t archive_limit = std::uint64_t{256} << 20;
bool archive_declared_windows = true;

namespace {

using support = int (*)(struct archive *);
// clang-format off
constexpr support supports[] = {
	archive_read_support_filter_gzip, archive_read_support_filter_bzip2,  archive_read_support_filter_lz4,
	archive_read_support_filter_compress,
	archive_read_support_format_zip,  archive_read_support_format_tar,    archive_read_support_format_iso9660,
	archive_read_support_format_cpio,
};
// clang-format on
// The decoders that allocate the window a stream's header declares, up to
// 128 MiB and more, before a byte is decoded.
// clang-format off
constexpr support window_supports[] = {
	archive_read_support_filter_xz,   archive_read_support_filter_lzma,   archive_read_support_filter_lzip,
	archive_read_support_filter_zstd, archive_read_support_format_7zip,
};
// clang-format on

// The probes of every variant lie in the first bytes: past them a member
// that carries no signature is read only to be passed.
constexpr std::size_t probe_size = 6720;

struct closer {
	void operator()(struct archive *a) const { archive_read_free(a); }
};

// A ".." among the parts, by either kind of slash.
bool leaves_archive(std::string_view path)
{
	for (std::size_t start = 0;;) {
		std::size_t end = path.find_first_of("/\\", start);
		if (path.substr(start, end == std::string_view::npos ? end : end - start) == "..")
			return true;
		if (end == std::string_view::npos)
			return false;
		start = end + 1;
	}
}

// A stored path matches with or without the "./" a tar of "." puts first.
bool is_wanted(std::string_view path, const char *wanted)
{
	if (path.substr(0, 2) == "./")
		path.remove_prefix(2);
	std::string_view w = wanted;
	if (w.substr(0, 2) == "./")
		w.remove_prefix(2);
	return path == w;
}

std::string damaged(struct archive *a)
{
	const char *why = archive_error_string(a);
	return std::string("Damaged archive: ") + shown_member(why != nullptr ? why : "unreadable");
}

}

std::string shown_member(const std::string &path)
{
	static constexpr char digits[] = "0123456789abcdef";
	std::string shown;
	for (unsigned char c : path) {
		if (c < 0x20 || c == 0x7f) {
			shown += "\\x";
			shown += digits[c >> 4];
			shown += digits[c & 15];
		} else {
			shown += static_cast<char>(c);
		}
	}
	return shown;
}

archive_outcome read_members(const archive_source &from, const char *wanted, const member_each &each, std::string &why)
{
	std::unique_ptr<struct archive, closer> owner(archive_read_new());
	struct archive *a = owner.get();
	if (a == nullptr) {
		why = "Out of memory";
		return archive_outcome::failed;
	}
	for (support s : supports)
		s(a);
	if (archive_declared_windows)
		for (support s : window_supports)
			s(a);
	int opened = from.bytes != nullptr ? archive_read_open_memory(a, from.bytes, from.size)
	                                   : (lseek(from.fd, 0, SEEK_SET), archive_read_open_fd(a, from.fd, 1 << 16));
	if (opened != ARCHIVE_OK) {
		// No format bid for the bytes: the library's "unrecognized format" errno.
		if (archive_errno(a) == EILSEQ && archive_format(a) == 0)
			return archive_outcome::not_archive;
		why = damaged(a);
		return archive_outcome::failed;
	}
	std::uint64_t expanded = 0;
	std::vector<std::uint8_t> bytes;
	static thread_local std::uint8_t block[1 << 16];
	// Blocks of zeros make an empty tar, as many a file begins: an archive
	// of no member at all is taken for no archive.
	for (bool any = false;; any = true) {
		struct archive_entry *entry;
		int got = archive_read_next_header(a, &entry);
		if (got == ARCHIVE_EOF)
			return any ? archive_outcome::read : archive_outcome::not_archive;
		if (got < ARCHIVE_WARN) {
			why = damaged(a);
			return archive_outcome::failed;
		}
		const char *name = archive_entry_pathname(entry);
		std::string path = name != nullptr ? name : "";
		if (leaves_archive(path)) {
			why = "Member " + shown_member(path) + " has a path that leaves the archive";
			return archive_outcome::failed;
		}
		if (archive_entry_filetype(entry) != AE_IFREG)
			continue;
		// Every member is read, kept or not, so that what it expands to counts.
		bool chosen = wanted != nullptr && is_wanted(path, wanted);
		bool keep = wanted == nullptr || chosen;
		bytes.clear();
		for (;;) {
			la_ssize_t n = archive_read_data(a, block, sizeof block);
			if (n < 0) {
				why = damaged(a);
				return archive_outcome::failed;
			}
			if (n == 0)
				break;
			expanded += static_cast<std::uint64_t>(n);
			if (expanded > archive_limit) {
				why = "Archive expands past " + std::to_string(archive_limit >> 20) + " MiB";
				return archive_outcome::failed;
			}
			if (!keep)
				continue;
			if (bytes.size() + static_cast<std::size_t>(n) > member_limit) {
				why = "Member " + shown_member(path) + " is larger than " +
				      std::to_string(member_limit >> 20) + " MiB";
				return archive_outcome::failed;
			}
			bytes.insert(bytes.end(), block, block + n);
			if (!chosen && bytes.size() >= probe_size &&
			    editor_width(bytes.data(), static_cast<offset_t>(bytes.size())) == 0)
				keep = false;
		}
		if (keep && (chosen || editor_width(bytes.data(), static_cast<offset_t>(bytes.size())) != 0))
			each(path, bytes);
		if (chosen)
			return archive_outcome::read;
	}
}
