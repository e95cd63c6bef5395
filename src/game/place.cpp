// morvel --build: the source's database into the host's file. The host's
// tables are read through the views' reader into the same description the
// source gives, and compared table by table, so that a source written by
// --source builds back the very bytes it came from, unknown ones included.
#include "place.h"
#include "game_source.h"
#include "room.h"
#include "source_file.h"
#include "write_out.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "../format/decode.h"
#include "../format/reader.h"
#include "../image/image.h"
#include "../writer/message.h"
#include "../writer/output.h"
#include "source_check.h"

namespace builder {

namespace {

bool read_count(table_id t, std::size_t &count)
{
	int n = 0;
	bool read = fetch_count(t, n);
	count = static_cast<std::size_t>(n);
	return read;
}

// A text as the source gives it: characters, then one end byte.
bool well_formed(const Bytes &t)
{
	std::uint8_t end = t.empty() ? 1 : t.back();
	if (end != 0 && end != inverse_end_mark && end != end_mark)
		return false;
	for (std::uint8_t mark : {std::uint8_t{0}, inverse_end_mark, end_mark})
		if (std::memchr(t.data(), mark, t.size() - 1) != nullptr)
			return false;
	return true;
}

// Whether the loaded image holds these texts as the views read them:
// each stored at its pointer byte for byte, up to a text ended by a
// stored 0, after which the items hold none.
template <typename T>
bool texts_held(table_id text_table, const std::vector<T> &items, const Bytes &(*text_of)(const T &))
{
	text_cursor c{text_table_of(text_table)};
	text_span span;
	if (!open(c) || static_cast<std::size_t>(c.count) != items.size())
		return false;
	for (std::size_t i = 0; i < items.size(); i++) {
		const Bytes &want = text_of(items[i]);
		if (!well_formed(want) || next(c, span) != step::item || span.length + 1 != want.size() ||
		    std::memcmp(span.stored, want.data(), want.size()) != 0)
			return false;
		if (want.back() == 0) {
			for (std::size_t k = i + 1; k < items.size(); k++)
				if (!text_of(items[k]).empty())
					return false;
			return true;
		}
	}
	return true;
}

const Bytes &itself(const Bytes &b)
{
	return b;
}
const Bytes &description_of(const Location &l)
{
	return l.description;
}
const Bytes &description_of(const Object &o)
{
	return o.description;
}

// Compared as they are read, a long movement table is never held twice.
bool exits_held(const std::vector<Location> &locations)
{
	int stopped;
	bool same = true;
	bool read = walk_exits(
		stopped,
		[&locations, &same](int j, const std::vector<exit_item> &exits) {
			const std::vector<Exit> &want = locations[static_cast<std::size_t>(j)].exits;
			same = same && exits.size() == want.size() &&
		               std::equal(exits.begin(), exits.end(), want.begin(),
		                          [](const exit_item &x, const Exit &e) {
						  return static_cast<std::uint8_t>(x.word) == e.word &&
			                                 static_cast<std::uint8_t>(x.to) == e.to;
					  });
		},
		static_cast<int>(locations.size()));
	return read && same;
}

bool read_starts(std::vector<Object> &objects)
{
	int stopped;
	return walk_object_starts(
		stopped,
		[&objects](int j, int start) {
			objects[static_cast<std::size_t>(j)].start = static_cast<std::uint8_t>(start);
		},
		static_cast<int>(objects.size()));
}

void put_tokens(Bytes &list, const std::vector<token_item> &tokens)
{
	for (const token_item &t : tokens) {
		list.push_back(static_cast<std::uint8_t>(t.code));
		for (int p = 0; t.row != nullptr && p < t.row->parameters; p++)
			list.push_back(static_cast<std::uint8_t>(t.parameters[p]));
	}
}

bool read_entries(const entry_table &table, std::vector<Entry> &entries)
{
	int stopped;
	return walk_entries(table, stopped, [&entries](int, const entry_item &entry) {
		Entry &x = entries.emplace_back();
		x.verb = static_cast<std::uint8_t>(entry.verb);
		x.noun = static_cast<std::uint8_t>(entry.noun);
		put_tokens(x.conditions, entry.conditions);
		put_tokens(x.actions, entry.actions);
	});
}

const Variant &loaded_variant()
{
	return offset_header == static_cast<offset_t>(edt40.header_at) ? edt40 : edt80;
}

// Whether the loaded image holds db's table t as the views read it; a
// table that cannot be read to its end holds nothing.
bool holds(const Database &db, int t)
{
	Database read;
	std::size_t count;
	switch (t) {
	case vocabulary_table: {
		std::vector<word_item> words;
		if (!fetch_vocabulary(words))
			return false;
		read.vocabulary.clear();
		for (const word_item &w : words)
			read.vocabulary.push_back({std::string(reinterpret_cast<const char *>(w.text), 4),
			                           static_cast<std::uint8_t>(w.number)});
		break;
	}
	case message_table:
		return texts_held(table_messages, db.messages, itself);
	case system_table:
		return texts_held(table_system_messages, db.system_messages, itself);
	case location_text_table:
		return texts_held(table_locations, db.locations, description_of);
	case object_text_table:
		return texts_held(table_objects, db.objects, description_of);
	case movement_table:
		return read_count(table_movement, count) && count == db.locations.size() && exits_held(db.locations);
	case object_start_table:
		if (!read_count(table_object_starts, count))
			return false;
		read.objects.resize(count, Object{{}, 0});
		if (!read_starts(read.objects))
			return false;
		break;
	case action_table:
	case status_table:
		if (!read_entries(entry_tables[t == action_table ? 0 : 1],
		                  t == action_table ? read.actions : read.statuses))
			return false;
		break;
	}
	return same_table(read, db, t);
}

// The same of an image other than the loaded one.
bool image_holds(const Bytes &image, const Database &db, int t)
{
	return read_image({image.data(), static_cast<offset_t>(image.size()), offset_data},
	                  [&db, t] { return holds(db, t); });
}

// Table t laid where the room of the image allows, or false if no room
// under the game addresses holds it.
bool place_table(Bytes &image, Use &use, const Bytes &host_image, const Variant &v, const Database &db, int t)
{
	// Measured with the tails past the addresses left out: a table that
	// reaches them fits nowhere, whatever its exact size.
	Bytes laid(header::size, 0);
	Stored measure;
	look_for(measure, db);
	measure.keep_below = address_limit(v);
	lay_table(laid, v, db, t, measure);
	if (!fits(laid, v))
		return false;
	std::size_t size = laid.size() - header::size, field = table_field(t);
	std::size_t stood = static_cast<std::size_t>(get_word(host_image, field) - v.data_address) & 0xffff;
	std::size_t at = take_room(use, stood, size, address_limit(v));
	if (at > address_limit(v))
		return false;
	laid.assign(at, 0);
	lay_table(laid, v, db, t);
	if (image.size() < laid.size())
		image.resize(laid.size(), 0);
	std::copy(laid.begin() + static_cast<std::ptrdiff_t>(at), laid.end(),
	          image.begin() + static_cast<std::ptrdiff_t>(at));
	image[field] = laid[field];
	image[field + 1] = laid[field + 1];
	return true;
}

}

bool place_database(const Database &db, const char *host, placement &p, const SourcePlaces *places, bool compact)
{
	// HOST is read whole, so that a pipe serves as well as a file, and
	// recognised and loaded from those bytes as the listing loads any input.
	fp = std::fopen(host, "rb");
	struct stat st;
	if (fp == nullptr || (fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)))
		fatal(("Cannot read " + std::string(host) + ": " + std::strerror(fp == nullptr ? errno : EISDIR))
		              .c_str());
	read_stream();
	if (!has_signature() || member_wanted != nullptr)
		open_member(host);
	// What comes before the database, as far as either variant's header.
	Bytes prefix(stream_bytes, stream_bytes + std::min<std::size_t>(stream_size, edt80.header_at));
	if (!has_signature())
		fatal((std::string(host) + " is not an editor file: it holds no signature of EDT80.EXE or EDT40.EXE")
		              .c_str());
	identify_variant();
	if (stream_size <= offset_header)
		fatal((std::string(host) + " ends before its database, at byte " + std::to_string(stream_size))
		              .c_str());
	load_image();
	const Variant &v = loaded_variant();
	prefix.resize(v.header_at);

	// A host that keeps no table, as one of the other variant, is a port:
	// laid out afresh.
	bool keep[table_count], any = false;
	for (int t = 0; t < table_count; t++) {
		keep[t] = !compact && holds(db, t);
		any = any || keep[t];
	}
	compact = compact || !any;
	Bytes host_image(buffer, buffer + buffer_size);
	if (host_image.size() < header::size)
		host_image.resize(header::size, 0);

	// A changed table goes where it stood if it fits there, else into the
	// first room that holds it; the free bytes it leaves at the end go.
	// A kept table can overlap the header or bytes that a changed table's
	// pointer or count rewrites; read back, it then goes afresh as well.
	Bytes image;
	bool afresh = compact;
	for (bool moved = !compact; moved;) {
		image = host_image;
		put_settings(image, db);
		Use use = used_bytes(db, keep);
		bool laid = false;
		for (int t = 0; t < table_count && !afresh; t++)
			if (!keep[t]) {
				afresh = !place_table(image, use, host_image, v, db, t);
				laid = true;
			}
		if (afresh)
			break;
		if (laid) {
			std::size_t end = use.size();
			while (end > header::size && !use[end - 1])
				end--;
			image.resize(end);
		}
		if (image == host_image)
			break; // HOST as it was, which was read as the source has it
		moved = false;
		for (int t = 0; t < table_count; t++)
			if (!image_holds(image, db, t)) {
				afresh = afresh ||
				         !keep[t]; // a fresh table cannot read otherwise; should it, start over
				moved = moved || keep[t];
				keep[t] = false;
			}
		if (afresh)
			break;
	}
	std::uint8_t unused = host_image[0];
	Bytes().swap(host_image);
	if (afresh && !lay_afresh(db, places, unused, v, image, p))
		return false;
	// Read back before anything is written: OUT may be a pipe or device,
	// which cannot be taken back.
	for (int t = 0; t < table_count; t++)
		if (!image_holds(image, db, t)) {
			p.error = "the laid out database does not read back as the source has it";
			return false;
		}
	p.file = prefix + image;
	return true;
}

namespace {

[[noreturn]] void refuse(const char *file, const std::string &why)
{
	fatal(("Cannot write " + std::string(std::strcmp(file, "-") == 0 ? "standard output" : file) + ": " + why)
	              .c_str());
}

}

int build_game(const char *source, const char *host, const char *out, bool compact)
{
	if (same_file(out, host))
		refuse(out, "it is the host file");
	if (same_file(out, source))
		refuse(out, "it is the source file");
	ParsedSource parsed;
	{
		// The source's bytes go before the layout, which needs only what was
		// read of them: the places of items, not the lines of exits and codes.
		source_text text;
		if (!read_source(source, text))
			fatal(("Cannot read " + std::string(source) + ": " + std::strerror(errno)).c_str());
		if (signed_bytes(text.view))
			fatal((std::string(source) + " is an editor file, not a game source: give it as --host")
			              .c_str());
		parsed = source_for_build(text.view, source, text.mapped != MAP_FAILED ? let_go_of_pages : nullptr);
	}
	placement p;
	if (!place_database(parsed.db, host, p, &parsed.places, compact)) {
		warn(positioned(source, p.line, p.column, p.error));
		end_run(1);
	}
	std::string why;
	if (!write_out(out, p.file, why))
		refuse(out, why);
	return 0;
}

}
