/*
 * Fills a source_text whose view points either into the mapping or into the struct's own string,
 * so the view holds only while that struct lives and stays in place.
 */
#include "source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace builder {

namespace {

// Read ahead, but mapped only as the parse reaches it, which lets it go behind.
bool map_regular(int fd, std::size_t size, source_text &text)
{
	text.size = size;
	text.mapped = mmap(nullptr, text.size, PROT_READ, MAP_PRIVATE, fd, 0);
	if (text.mapped == MAP_FAILED)
		return false;
	madvise(text.mapped, text.size, MADV_WILLNEED);
	text.view = std::string_view(static_cast<const char *>(text.mapped), text.size);
	return true;
}

}

bool read_source(const char *path, source_text &text)
{
	bool standard = std::strcmp(path, "-") == 0;
	int fd = standard ? 0 : open(path, O_RDONLY | O_CLOEXEC);
	struct stat st;
	if (fd < 0)
		return false;
	bool whole = fstat(fd, &st) == 0;
	// An empty file takes the read loop, since mmap refuses a length of zero.
	if (whole && S_ISREG(st.st_mode) && st.st_size > 0) {
		whole = map_regular(fd, static_cast<std::size_t>(st.st_size), text);
	} else if (whole) {
		char block[1 << 16];
		ssize_t n;
		while ((n = read(fd, block, sizeof block)) > 0)
			text.read.append(block, static_cast<std::size_t>(n));
		whole = n == 0;
		text.view = text.read;
	}
	// Kept across close, which may overwrite the errno the caller reads.
	int error = errno;
	if (!standard)
		close(fd);
	errno = error;
	return whole;
}

void let_go_of_pages(std::string_view read)
{
	std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
	// madvise needs a page-aligned start; the length rounds down, so with 4096-byte pages 10000
	// bytes release 8192 and the partly read page stays.
	madvise(const_cast<char *>(read.data()), read.size() / page * page, MADV_DONTNEED);
}

}
