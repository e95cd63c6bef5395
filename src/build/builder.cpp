/*
 * Turns a Database into the byte image of a game and wraps that in a file. lay_out reserves the
 * header, then appends one table after another at the image's end and puts each table's address
 * into the header, so the order of its steps is the order in the file. Pointers are 16-bit game
 * addresses made by address, and text characters are stored inverted. More than 255 items of a
 * counted kind, or an image that runs past 0xffff, throws std::length_error. edt_file sets the
 * padding and signature before the image, and write_file stores the bytes.
 */
#include "builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace builder {

namespace {

constexpr std::string_view security = "NOTWORNCARRIEDNOTCARRCHANCE";

std::uint8_t count(std::size_t n)
{
	// The header keeps each count in one byte, where 256 would wrap to 0.
	if (n > 255)
		throw std::length_error("a database holds at most 255 of each kind");
	return static_cast<std::uint8_t>(n);
}

// A table of text pointers followed by the texts themselves.
void lay_texts(Bytes &image, const Variant &v, std::size_t pointer_at, const std::vector<Bytes> &texts)
{
	std::size_t table = image.size();
	put_word(image, pointer_at, address(v, table));
	// Room for all the pointers comes first, since each append below puts a text at the image's
	// end: with three texts the first lands at table + 6.
	image.resize(table + 2 * texts.size());
	for (std::size_t i = 0; i < texts.size(); i++)
		put_word(image, table + 2 * i, address(v, append(image, texts[i])));
}

// The entries, a verb 0 that ends them, then each entry's two lists.
void lay_entries(Bytes &image, const Variant &v, std::size_t pointer_at, const std::vector<Entry> &entries)
{
	std::size_t table = image.size();
	put_word(image, pointer_at, address(v, table));
	// Four bytes an entry; the extra one, zeroed by resize, is the ending verb. Two entries take 9
	// bytes, so the first lists start at table + 9.
	image.resize(table + 4 * entries.size() + 1);
	for (std::size_t i = 0; i < entries.size(); i++) {
		const Entry &e = entries[i];
		put_byte(image, table + 4 * i, e.verb);
		put_byte(image, table + 4 * i + 1, e.noun);
		put_word(image, table + 4 * i + 2, address(v, image.size()));
		append(image, e.conditions + Bytes{255} + e.actions + Bytes{255});
	}
}

}

Bytes chars(std::string_view s)
{
	Bytes out;
	for (char c : s)
		out.push_back(static_cast<std::uint8_t>(c) ^ 255);
	return out;
}

Bytes inverse(std::string_view s)
{
	Bytes out;
	// The high bit is set before the inversion: 'A' (65) becomes 62 here and 190 in chars.
	for (char c : s)
		out.push_back((static_cast<std::uint8_t>(c) | 128) ^ 255);
	return out;
}

Bytes text(std::string_view s)
{
	return chars(s) + Bytes{end_mark};
}

Bytes operator+(Bytes a, const Bytes &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

std::uint16_t address(const Variant &v, std::size_t image_offset)
{
	std::size_t a = v.data_address + image_offset;
	if (a > 0xffff)
		throw std::length_error("image too large for 16-bit game addresses");
	return static_cast<std::uint16_t>(a);
}

void put_byte(Bytes &image, std::size_t at, std::uint8_t value)
{
	// Writing past the end grows the image, and the gap fills with zeros.
	if (image.size() <= at)
		image.resize(at + 1);
	image[at] = value;
}

void put_word(Bytes &image, std::size_t at, std::uint16_t value)
{
	// Low byte first: 0x1234 is stored as 0x34, 0x12.
	put_byte(image, at, static_cast<std::uint8_t>(value & 0xff));
	put_byte(image, at + 1, static_cast<std::uint8_t>(value >> 8));
}

std::size_t append(Bytes &image, const Bytes &bytes)
{
	std::size_t at = image.size();
	image.insert(image.end(), bytes.begin(), bytes.end());
	return at;
}

std::uint16_t get_word(const Bytes &image, std::size_t at)
{
	return static_cast<std::uint16_t>(image.at(at) | image.at(at + 1) << 8);
}

Bytes lay_out(const Database &db, const Variant &v)
{
	Bytes image(header::size, 0);
	image[header::text_color] = db.text_color;
	image[header::screen_color] = db.screen_color;
	image[header::border_color] = db.border_color;
	image[header::portable] = db.portable;
	image[header::objects] = count(db.objects.size());
	image[header::locations] = count(db.locations.size());
	image[header::messages] = count(db.messages.size());
	image[header::system_messages] = count(db.system_messages.size());

	put_word(image, header::vocabulary, address(v, image.size()));
	for (const Word &w : db.vocabulary) {
		// Each word takes exactly four characters, so "GO" is stored with two blanks after it.
		Bytes four = chars((w.text + "    ").substr(0, 4));
		append(image, four + Bytes{w.number});
	}

	std::vector<Bytes> texts;
	lay_texts(image, v, header::message_texts, db.messages);
	for (const Location &l : db.locations)
		texts.push_back(l.description);
	lay_texts(image, v, header::location_texts, texts);
	texts.clear();
	for (const Object &o : db.objects)
		texts.push_back(o.description);
	lay_texts(image, v, header::object_texts, texts);
	lay_texts(image, v, header::system_texts, db.system_messages);

	// The lister follows the first pointer alone, but every location gets
	// one, and there is always a first.
	std::size_t table = image.size();
	put_word(image, header::movement, address(v, table));
	image.resize(table + 2 * std::max<std::size_t>(1, db.locations.size()));
	// Without locations the lone pointer still gets an address; with them the loop's first pass
	// writes the same value again.
	put_word(image, table, address(v, image.size()));
	for (std::size_t j = 0; j < db.locations.size(); j++) {
		put_word(image, table + 2 * j, address(v, image.size()));
		for (const Exit &e : db.locations[j].exits)
			append(image, Bytes{e.word, e.to});
		image.push_back(255);
	}

	put_word(image, header::object_starts, address(v, image.size()));
	for (const Object &o : db.objects)
		image.push_back(o.start);

	lay_entries(image, v, header::action_table, db.actions);
	lay_entries(image, v, header::status_table, db.statuses);
	// Called for its check alone: the pointers test only where items start, and this tests where
	// the last one ends.
	address(v, image.size());
	return image;
}

Bytes edt_file(const Bytes &image, const Variant &v)
{
	Bytes file(v.header_at, 0);
	for (std::size_t k = 0; k < security.size(); k++)
		file[v.signature_at + k] = static_cast<std::uint8_t>(security[k]) ^ 255;
	return file + image;
}

void write_file(const std::string &path, const Bytes &bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	// The flush brings out a failed write while it can still be reported; a failed open is caught
	// here too.
	if (!out.flush())
		throw std::runtime_error("cannot write " + path);
}

}
