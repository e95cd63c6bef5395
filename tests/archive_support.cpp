/*
 * Writes archive files through libarchive, in a format and compression picked by a short string.
 * Both entry points take the same path: open a writer, add members, close it. They differ in where
 * the bytes come from, a list in memory or a generated run of zeros. A failure to open, to write a
 * header or to close throws std::runtime_error.
 */
#include "archive_support.h"

#include <archive.h>
#include <archive_entry.h>

#include <functional>
#include <stdexcept>

namespace {

// Splits kind at its first dot: "tar.gz" gives format "tar" and filter "gz", while "zip" leaves
// the filter empty. An unknown name on either side yields ARCHIVE_FATAL and so ends in the throw.
struct archive *open_writer(const std::string &file, const std::string &kind)
{
	struct archive *a = archive_write_new();
	std::string format = kind.substr(0, kind.find('.'));
	std::string filter = kind.find('.') == std::string::npos ? "" : kind.substr(kind.find('.') + 1);
	int set = format == "zip"    ? archive_write_set_format_zip(a)
	          : format == "tar"  ? archive_write_set_format_pax_restricted(a)
	          : format == "7z"   ? archive_write_set_format_7zip(a)
	          : format == "iso"  ? archive_write_set_format_iso9660(a)
	          : format == "cpio" ? archive_write_set_format_cpio_newc(a)
	                             : ARCHIVE_FATAL;
	int added = filter.empty()    ? ARCHIVE_OK
	            : filter == "gz"  ? archive_write_add_filter_gzip(a)
	            : filter == "bz2" ? archive_write_add_filter_bzip2(a)
	            : filter == "xz"  ? archive_write_add_filter_xz(a)
	            : filter == "zst" ? archive_write_add_filter_zstd(a)
	                              : ARCHIVE_FATAL;
	if (set != ARCHIVE_OK || added != ARCHIVE_OK || archive_write_open_filename(a, file.c_str()) != ARCHIVE_OK)
		throw std::runtime_error("cannot write a " + kind + ": " + archive_error_string(a));
	return a;
}

// The header, size included, goes out before data runs, so the callback has to write exactly size
// bytes.
void add_member(struct archive *a, const std::string &path, std::size_t size,
                const std::function<void(struct archive *)> &data)
{
	struct archive_entry *e = archive_entry_new();
	archive_entry_set_pathname(e, path.c_str());
	archive_entry_set_size(e, static_cast<la_int64_t>(size));
	archive_entry_set_filetype(e, AE_IFREG);
	archive_entry_set_perm(e, 0644);
	if (archive_write_header(a, e) != ARCHIVE_OK)
		throw std::runtime_error(std::string("cannot write a member: ") + archive_error_string(a));
	data(a);
	archive_entry_free(e);
}

// Formats such as zip and 7z write their directory on closing, so errors can first appear here.
void close_writer(struct archive *a)
{
	if (archive_write_close(a) != ARCHIVE_OK)
		throw std::runtime_error(std::string("cannot finish an archive: ") + archive_error_string(a));
	archive_write_free(a);
}

}

void write_archive(const std::string &file, const std::string &kind, const std::vector<Member> &members)
{
	struct archive *a = open_writer(file, kind);
	for (const Member &m : members)
		add_member(a, m.path, m.bytes.size(), [&m](struct archive *w) {
			if (!m.bytes.empty())
				archive_write_data(w, m.bytes.data(), m.bytes.size());
		});
	close_writer(a);
}

void write_zeros_archive(const std::string &file, const std::string &kind, const std::string &path, std::size_t size)
{
	struct archive *a = open_writer(file, kind);
	add_member(a, path, size, [size](struct archive *w) {
		// One shared 1 MiB block keeps memory use flat whatever the size. For 2500000 bytes the
		// writes are 1048576, 1048576 and 402848.
		static const std::vector<char> block(1 << 20, 0);
		for (std::size_t done = 0; done < size; done += block.size())
			archive_write_data(w, block.data(), std::min(block.size(), size - done));
	});
	close_writer(a);
}
