// The members of an archive (zip, tar with its compressions, 7z, ISO 9660,
// cpio), read through libarchive into memory and never written out. Safe
// in any thread: it touches no loaded image.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An editor file is some 80 KiB; a member meant as one past this is not.
constexpr std::uint64_t member_limit = std::uint64_t{8} << 20;
// What all the members of one archive may expand to, which ends a bomb
// before it fills the memory or the time of a run: 256 MiB, less in a
// harness that has less time.
extern std::uint64_t archive_limit;
// Whether the decoders that allocate the window a header declares (xz,
// lzma, lzip, zstd, 7z) are on: off in a harness that bounds every
// allocation far below such a window.
extern bool archive_declared_windows;

// An archive in memory (bytes) or in an open file (fd, read from its start).
struct archive_source {
	const std::uint8_t *bytes;
	std::size_t size;
	int fd;
};

enum class archive_outcome { not_archive, read, failed };

// Hands each member whose content is an EDT file to each(path, bytes), in
// the archive's order; with wanted, the member of that path alone,
// whatever it holds. On failed, why says what is wrong in one line.
using member_each = std::function<void(const std::string &path, std::vector<std::uint8_t> &bytes)>;
archive_outcome read_members(const archive_source &from, const char *wanted, const member_each &each, std::string &why);

// A member's path as a message shows it: control bytes as \xHH.
std::string shown_member(const std::string &path);
