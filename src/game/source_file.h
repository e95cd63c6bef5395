// A source's text as a build reads it: a regular file mapped, which a
// long source reads at the speed of the disk and lets go of behind the
// parse, anything else read to its end. The check's source comes mapped
// from the opening of its input, and lets go of its pages the same way.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace builder {

struct source_text {
	std::string_view view;
	std::string read;
	void *mapped = MAP_FAILED;
	std::size_t size = 0;
	~source_text()
	{
		if (mapped != MAP_FAILED)
			munmap(mapped, size);
	}
};

// "-" is standard input. False with errno set if the text cannot be had.
bool read_source(const char *path, source_text &text);

// The pages of a mapped source that the parse has read are let go: read
// again, they come back from the file.
void let_go_of_pages(std::string_view read);

}
