/*
 * Sizes up one game file: the width found in its bytes fixes where the image starts, and that one
 * view of the caller's bytes is hashed, checked and then counted into the caller's record.
 */
#include "examine.h"

#include "../format/reader.h"
#include "../image/digest.h"
#include "views.h"

namespace {

// The header's counts, the words before the end entry, and the entries
// of both tables, as far as each can be read.
void count_tables(examined &e)
{
	int *const counts[] = {&e.messages, &e.locations, &e.objects};
	constexpr table_id counted[] = {table_messages, table_locations, table_objects};
	for (std::size_t k = 0; k < std::size(counts); k++)
		if (!fetch_count(counted[k], *counts[k]))
			*counts[k] = 0;
	std::vector<word_item> words;
	bool whole = fetch_vocabulary(words);
	// A vocabulary read to its end includes the end entry, which is no word: 60 items give 59, but
	// 60 from a broken-off read stay 60.
	e.words = static_cast<int>(words.size()) - (whole ? 1 : 0);
	for (const entry_table &t : entry_tables) {
		int n;
		walk_entry_heads(t, n, [](int, int, int, int) { return true; });
		e.entries += n;
	}
}

}

// Pass a fresh record: entries, findings and both lists are added to, never cleared. On false only
// the width is set.
bool examine(const std::vector<std::uint8_t> &file, examined &e, std::string &why,
             const std::function<void(const std::string &)> *each)
{
	e.width = editor_width(file.data(), static_cast<offset_t>(file.size()));
	offset_t at = editor_header_at(e.width);
	// Equality fails too, so the image has at least one byte.
	if (static_cast<offset_t>(file.size()) <= at) {
		why = "Cannot read block in file";
		return false;
	}
	image_bytes image{file.data() + at, static_cast<offset_t>(file.size()) - at, editor_data_address(e.width)};
	e.digest = sha256_hex({reinterpret_cast<const char *>(image.bytes), static_cast<std::size_t>(image.size)});
	std::vector<fault_record> faults = check_image(image, [&e, each](const std::string &line) {
		if (each != nullptr)
			(*each)(line);
		else if (e.first.size() < findings_kept)
			e.first.push_back(line);
		// Counted even when not kept: without a callback, 250 findings leave 100 lines and a count
		// of 250.
		e.findings++;
	});
	for (const fault_record &f : faults)
		e.unread.push_back(f.table);
	read_image(image, [&e] {
		count_tables(e);
		return 0;
	});
	return true;
}
