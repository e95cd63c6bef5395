// Archives that the tests write with libarchive's own writer.
#pragma once

#include <string>
#include <vector>

#include "../src/game/builder.h"

struct Member {
	std::string path;
	builder::Bytes bytes;
};

// kind is one of zip, tar, tar.gz, tar.bz2, tar.xz, tar.zst, 7z, iso, cpio.
void write_archive(const std::string &file, const std::string &kind, const std::vector<Member> &members);

// A member of size zero bytes, written block by block without holding it.
void write_zeros_archive(const std::string &file, const std::string &kind, const std::string &path, std::size_t size);
