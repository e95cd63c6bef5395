// morvel --build: the source's database into the host's file. The host's
// tables are read through the views' reader into the same description the
// source gives, and compared table by table, so that a source written by
// --source builds back the very bytes it came from, unknown ones included.
#include "place.h"
#include "game_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <unordered_map>

#include "../export/reader.h"
#include "../image/image.h"
#include "../listing/decode.h"
#include "../writer/output.h"

namespace builder {

namespace {

Bytes stored_text(const text_item &t)
{
	Bytes out(t.text.size() + 1);
	for (std::size_t i = 0; i < t.text.size(); i++)
		out[i] = static_cast<std::uint8_t>(t.text[i]) ^ 255;
	for (const auto &[from, to] : t.inverse)
		for (std::int64_t i = from; i < to; i++)
			out[static_cast<std::size_t>(i)] &= 127;
	constexpr std::uint8_t ends[] = {end_mark, inverse_end_mark, 0};   // by text_end
	out.back() = ends[static_cast<int>(t.end)];
	return out;
}

// Texts already read, by game address: many items can share one text.
std::unordered_map<int, const Bytes *> texts_read;

// Texts 0 to count - 1, in place; after one ended by a stored 0 the rest
// stay empty, counted but not stored.
template <typename T>
bool read_texts(int pointer_pos, std::vector<T> &items, Bytes &(*text_of)(T &))
{
	text_item t;
	for (std::size_t i = 0; i < items.size(); i++) {
		int table, address = -1;
		if (fetch_word(pointer_pos, table) && fetch_word(table - offset_data + 2 * static_cast<offset_t>(i), address)) {
			if (auto found = texts_read.find(address); found != texts_read.end()) {
				text_of(items[i]) = *found->second;
				if (found->second->back() == 0)
					break;
				continue;
			}
		}
		if (!fetch_text(pointer_pos, static_cast<int>(i), t))
			return false;
		text_of(items[i]) = stored_text(t);
		texts_read[address] = &text_of(items[i]);
		if (t.end == text_end::zero)
			break;
	}
	return true;
}

Bytes &itself(Bytes &b) { return b; }
Bytes &description_of(Location &l) { return l.description; }
Bytes &description_of(Object &o) { return o.description; }

bool read_count(int pos, std::size_t &count)
{
	int n = 0;
	bool read = fetch_byte(pos, n);
	count = static_cast<std::size_t>(n);
	return read;
}

bool read_exits(std::vector<Location> &locations)
{
	offset_t r;
	std::vector<exit_item> exits;
	if (!fetch_movement_start(r))
		return false;
	for (Location &l : locations) {
		if (!fetch_exits(r, exits))
			return false;
		for (const exit_item &x : exits)
			l.exits.push_back({static_cast<std::uint8_t>(x.word), static_cast<std::uint8_t>(x.to)});
	}
	return true;
}

bool read_starts(std::vector<Object> &objects)
{
	int address, start;
	if (!fetch_word(hdr_object_starts, address))
		return false;
	for (std::size_t j = 0; j < objects.size(); j++) {
		if (!fetch_object_start(static_cast<int>(j), address - offset_data, start))
			return false;
		objects[j].start = static_cast<std::uint8_t>(start);
	}
	return true;
}

void put_tokens(Bytes &list, const std::vector<token_item> &tokens)
{
	for (const token_item &t : tokens) {
		list.push_back(static_cast<std::uint8_t>(t.code));
		for (int p = 0; t.row != nullptr && p < t.row->parameters; p++)
			list.push_back(static_cast<std::uint8_t>(t.parameters[p]));
	}
}

bool read_entries(int pointer_pos, std::vector<Entry> &entries)
{
	int address;
	entry_item entry;
	bool done = false;
	if (!fetch_word(pointer_pos, address))
		return false;
	for (offset_t e = address - offset_data;; e += 4) {
		if (!fetch_entry(e, entry, done))
			return false;
		if (done)
			return true;
		Entry &x = entries.emplace_back();
		x.verb = static_cast<std::uint8_t>(entry.verb);
		x.noun = static_cast<std::uint8_t>(entry.noun);
		put_tokens(x.conditions, entry.conditions);
		put_tokens(x.actions, entry.actions);
	}
}

const Variant &loaded_variant()
{
	return offset_header == static_cast<offset_t>(edt40.header_at) ? edt40 : edt80;
}

// Every table laid afresh after the header, which keeps its unused byte.
bool lay_compactly(const Database &db, const Bytes &host_image, const Variant &v, Bytes &image, placement &p)
{
	image.assign(header::size, 0);
	image[0] = host_image[0];
	put_settings(image, db);
	int first_over = -1;
	for (int t = 0; t < table_count; t++) {
		lay_table(image, v, db, t);
		if (first_over < 0 && !fits(image, v))
			first_over = t;
	}
	if (first_over < 0)
		return true;
	p.line = db.lines[first_over] > 0 ? db.lines[first_over] : 1;
	p.error = "the database is " + std::to_string(image.size() - address_limit(v)) + " bytes too large for the " +
	          "16-bit game addresses of " + v.file_name;
	return false;
}

}

void read_database(Database &db, bool whole[table_count])
{
	int byte;
	db = Database{};
	db.vocabulary.clear();
	std::uint8_t *settings[] = {&db.text_color, &db.screen_color, &db.border_color, &db.portable};
	for (int k = 0; k < 4; k++)
		if (fetch_byte(hdr_text_color + k, byte))
			*settings[k] = static_cast<std::uint8_t>(byte);

	std::vector<word_item> words;
	whole[vocabulary_table] = fetch_vocabulary(words);
	for (const word_item &w : words)
		db.vocabulary.push_back({std::string(reinterpret_cast<const char *>(w.text), 4),
		                         static_cast<std::uint8_t>(w.number)});

	std::size_t count;
	texts_read.clear();
	whole[message_table] = read_count(hdr_messages, count);
	db.messages.resize(count);
	whole[message_table] = whole[message_table] && read_texts(hdr_message_texts, db.messages, itself);
	whole[system_table] = read_count(hdr_system_messages, count);
	db.system_messages.resize(count);
	whole[system_table] = whole[system_table] && read_texts(hdr_system_texts, db.system_messages, itself);

	bool counted = read_count(hdr_locations, count);
	db.locations.resize(count);
	whole[location_text_table] = counted && read_texts(hdr_location_texts, db.locations, description_of);
	whole[movement_table] = counted && read_exits(db.locations);

	counted = read_count(hdr_objects, count);
	db.objects.resize(count, Object{{}, 0});
	whole[object_text_table] = counted && read_texts(hdr_object_texts, db.objects, description_of);
	whole[object_start_table] = counted && read_starts(db.objects);

	whole[action_table] = read_entries(hdr_action_table, db.actions);
	whole[status_table] = read_entries(hdr_status_table, db.statuses);
	texts_read.clear();
}

// The tables of an image as the views read it.
static void read_image(const Bytes &image, Database &db, bool whole[table_count])
{
	const std::uint8_t *loaded = buffer;
	offset_t loaded_size = buffer_size;
	buffer = image.data();
	buffer_size = static_cast<offset_t>(image.size());
	read_database(db, whole);
	buffer = loaded;
	buffer_size = loaded_size;
}

bool place_database(const Database &db, const char *host, placement &p)
{
	// HOST is read whole, so that a pipe serves as well as a file, and
	// recognised and loaded from those bytes as the listing loads any input.
	fp = std::fopen(host, "rb");
	if (fp == nullptr)
		fatal("Unable to load file");
	read_stream();
	Bytes prefix(stream_bytes, stream_bytes + stream_size);
	identify_variant();
	load_image();
	const Variant &v = loaded_variant();
	prefix.resize(v.header_at);

	Database old;
	bool whole[table_count], keep[table_count];
	read_database(old, whole);
	for (int t = 0; t < table_count; t++)
		keep[t] = whole[t] && same_table(old, db, t);
	Bytes host_image(buffer, buffer + buffer_size);
	if (host_image.size() < header::size)
		host_image.resize(header::size, 0);

	// A kept table can overlap the header or bytes that a changed table's
	// pointer or count rewrites; read back, it then goes afresh as well.
	Bytes image;
	bool afresh = false;
	for (bool moved = true; moved;) {
		image = host_image;
		put_settings(image, db);
		for (int t = 0; t < table_count; t++)
			if (!keep[t])
				lay_table(image, v, db, t);
		if (image.size() > host_image.size() && !fits(image, v)) {
			afresh = true;
			break;
		}
		if (image == host_image)
			break;   // HOST as it was, which was read as the source has it
		Database placed;
		read_image(image, placed, whole);
		moved = false;
		for (int t = 0; t < table_count; t++)
			if (!whole[t] || !same_table(placed, db, t)) {
				afresh = afresh || !keep[t];   // a fresh table cannot read otherwise; should it, start over
				moved = moved || keep[t];
				keep[t] = false;
			}
		if (afresh)
			break;
	}
	if (afresh && !lay_compactly(db, host_image, v, image, p))
		return false;
	p.file = prefix + image;
	return true;
}

namespace {

bool same_file(const char *a, const char *b)
{
	struct stat x, y;
	if (std::strcmp(a, b) == 0)
		return true;
	return stat(a, &x) == 0 && stat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// OUT whole or not at all: a temporary file beside it, renamed over it.
bool write_whole(const char *out, const Bytes &file)
{
	std::string path = out;
	std::size_t slash = path.rfind('/');
	std::string temp = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/.morvel-XXXXXX";
	int fd = mkstemp(temp.data());
	if (fd < 0)
		return false;
	mode_t mask = umask(0);
	umask(mask);
	bool written = fchmod(fd, 0666 & ~mask) == 0;
	for (std::size_t done = 0; written && done < file.size();) {
		ssize_t n = write(fd, file.data() + done, file.size() - done);
		written = n > 0;
		done += written ? static_cast<std::size_t>(n) : 0;
	}
	written = close(fd) == 0 && written && std::rename(temp.c_str(), out) == 0;
	if (!written)
		unlink(temp.c_str());
	return written;
}

}

int build_game(const char *source, const char *host, const char *out)
{
	if (same_file(out, host))
		fatal("The output file is the host file");
	if (same_file(out, source))
		fatal("The output file is the source file");
	std::ifstream in(source, std::ios::binary | std::ios::ate);
	std::string text;
	if (in.is_open() && in.tellg() >= 0) {
		text.resize(static_cast<std::size_t>(in.tellg()));
		in.seekg(0);
		in.read(text.data(), static_cast<std::streamsize>(text.size()));
	}
	if (!in)
		fatal("Unable to load source file");
	Database db;
	try {
		db = parse_game(std::string_view(text), source);
	} catch (const std::exception &e) {
		std::fprintf(stderr, "%s\n", e.what());
		end_run(1);
	}
	placement p;
	if (!place_database(db, host, p)) {
		std::fprintf(stderr, "%s:%d:1: %s\n", source, p.line, p.error.c_str());
		end_run(1);
	}
	if (!write_whole(out, p.file))
		fatal("Cannot write output file");
	return 0;
}

}
