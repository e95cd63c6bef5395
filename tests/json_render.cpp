/*
 * Builds the listing by appending section after section to one string, in a fixed order. The
 * vocabulary section also fills the table of words by number that the movement, action and status
 * sections read, so it has to run before them. Lookups go through a const document, where indexing
 * cannot add a missing key, so the document must hold every key read here.
 */
#include "json_render.h"

#include <cstdio>

#include "../src/format/titles.h"

using nlohmann::json;

namespace {

// The listing's "%3d".
std::string num(int n)
{
	char digits[16];
	std::snprintf(digits, sizeof digits, "%3d", n);
	return digits;
}

// A word holds code points 0 to 255, one per stored byte.
std::string word_bytes(const std::string &utf8)
{
	// Code points 128 to 255 take two UTF-8 bytes: C3 88 gives 3 << 6 | 8 = 200, the single byte
	// C8. A code point above 255 would not fit the byte.
	std::string bytes;
	for (std::size_t k = 0; k < utf8.size(); k++) {
		unsigned char c = static_cast<unsigned char>(utf8[k]);
		if (c < 0x80) {
			bytes.push_back(static_cast<char>(c));
		} else {
			unsigned char next = static_cast<unsigned char>(utf8[++k]);
			bytes.push_back(static_cast<char>((c & 0x1f) << 6 | (next & 0x3f)));
		}
	}
	return bytes;
}

struct renderer {
	const json &doc;
	bool inverse;
	std::string out;
	std::string voc[256]; // the first word stored with each number, cut at a 0

	void title(const char *t) { out += std::string("== ") + t + " ==\n\n"; }

	void vocabulary()
	{
		bool seen[256] = {};
		for (const json &w : doc["vocabulary"]) {
			std::string bytes = word_bytes(w["word"]);
			int n = w["number"];
			out += bytes + "  " + num(n) + "\n";
			// Words that share a number are all listed, but the first keeps the slot. A number
			// without a word leaves an empty string for the later lookups.
			if (!seen[n]) {
				seen[n] = true;
				voc[n] = bytes.substr(0, bytes.find('\0'));
			}
		}
		out += "\n";
	}

	void texts(const char *key, const char *label)
	{
		int width = doc["screen_width"];
		int i = 0;
		for (const json &t : doc[key]) {
			out += std::string(label) + " " + num(i++) + "\n";
			std::string text = t["text"];
			// Ranges are half-open, so [0, 3] marks characters 0 to 2. The extra slot stands for
			// the end mark: with brackets on, an inverse mark after plain "go" gives "go[", while
			// a plain mark closes a run still open.
			std::vector<bool> marked(text.size() + 1, false);
			for (const json &range : t["inverse"])
				for (int k = range[0]; k < range[1].get<int>(); k++)
					marked[static_cast<std::size_t>(k)] = true;
			std::string end = t["end"];
			marked[text.size()] = end == "inverse mark";
			bool open = false;
			int column = 0;
			for (std::size_t k = 0; k <= text.size(); k++) {
				// A zero ends the whole section at once: no closing bracket, no blank line, no
				// further items.
				if (k == text.size() && end == "zero")
					return;
				if (inverse && marked[k] != open) {
					out += marked[k] ? "[" : "]";
					open = marked[k];
				}
				if (k == text.size())
					break;
				out += text[k];
				// Brackets take no column, so lines break at the same characters with or without
				// them. A bracket due after a full line starts the next one.
				if (++column == width) {
					out += "\n";
					column = 0;
				}
			}
			out += "\n\n";
		}
	}

	void movement()
	{
		int j = 0;
		for (const json &exits : doc["movement"]) {
			out += "Location " + num(j++) + "   ";
			if (exits.empty())
				out += "\n";
			bool first = true;
			for (const json &x : exits) {
				// Fifteen columns are "Location ", a three-digit number and three spaces, which
				// puts later exits under the first.
				if (!first)
					out += std::string(15, ' ');
				first = false;
				out += voc[x["word"].get<int>()] + " to " + num(x["to"]) + "\n";
			}
			out += "\n";
		}
	}

	void object_starts()
	{
		int j = 0;
		for (const json &s : doc["object_starts"]) {
			out += "Object " + num(j++) + " ";
			if (s.contains("state"))
				out += s["state"].get<std::string>();
			else
				out += "at location " + num(s["location"]);
			out += "\n\n";
		}
	}

	void tokens(const json &list)
	{
		if (list.empty())
			out += "\n";
		bool first = true;
		for (const json &t : list) {
			// Sixteen columns match the "acts" label with its padding, so later tokens stand under
			// the first.
			if (!first)
				out += std::string(16, ' ');
			first = false;
			std::string name = t["name"].is_null()
			                           ? std::string("?").append(std::to_string(t["code"].get<int>()))
			                           : t["name"].get<std::string>();
			// Short names are padded to eight columns, so EQ gets six spaces; names of seven or
			// more characters get one.
			out += name + std::string(name.size() < 7 ? 8 - name.size() : 1, ' ');
			for (const json &p : t["parameters"])
				out += num(p) + " ";
			out += "\n";
		}
	}

	void entries(const char *key)
	{
		for (const json &e : doc[key]) {
			out += voc[e["verb"].get<int>()] + " " + voc[e["noun"].get<int>()] + " conds ";
			tokens(e["conditions"]);
			out += "          acts  ";
			tokens(e["actions"]);
			out += "\n";
		}
	}

	void color(const char *label, const json &c)
	{
		out += label + num(c["number"]) + " (" +
		       (c["name"].is_null() ? std::string("unknown") : c["name"].get<std::string>()) + ")\n";
	}
};

}

std::string render_listing(const json &doc, bool inverse)
{
	renderer r{doc, inverse, {}, {}};
	int width = doc["screen_width"];
	r.out = banner_text(doc["file"].get<std::string>(), width) + "\n";
	r.title(section_titles[section_vocabulary]);
	r.vocabulary();
	r.title(section_titles[section_messages]);
	r.texts("messages", message_label);
	r.title(section_titles[section_locations]);
	r.texts("locations", location_label);
	r.title(section_titles[section_movement]);
	r.movement();
	r.title(section_titles[section_objects]);
	r.texts("objects", object_label);
	r.title(section_titles[section_object_starts]);
	r.object_starts();
	r.title(section_titles[section_actions]);
	r.entries("action_table");
	r.title(section_titles[section_statuses]);
	r.entries("status_table");
	r.title(section_titles[section_portable]);
	r.out += num(doc["portable_objects"]) + "\n\n";
	r.title(section_titles[section_colors]);
	r.color(color_labels[0], doc["colors"]["border"]);
	r.color(color_labels[1], doc["colors"]["screen"]);
	r.color(color_labels[2], doc["colors"]["text"]);
	r.out += "\n";
	r.title(section_titles[section_system_messages]);
	r.texts("system_messages", message_label);
	return r.out;
}
