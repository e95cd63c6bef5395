// The catalogue written out: a line of text, a JSON document or a row of
// the page for each EDT file found, in the walk's order.
#include <nlohmann/json.hpp>

#include "../image/archive.h"
#include "../writer/output.h"
#include "shelf.h"

namespace {

using json = nlohmann::ordered_json;

std::string variant_name(int width)
{
	return "EDT" + std::to_string(width);
}

std::string text_line(const shelf_line &l)
{
	std::string line = shown_member(l.where) + ": ";
	if (!l.why.empty())
		return line + l.why + "\n";
	const examined &e = l.e;
	line += variant_name(e.width) + ", " + std::to_string(e.messages) + " messages, " +
	        std::to_string(e.locations) + " locations, " + std::to_string(e.objects) + " objects, " +
	        std::to_string(e.words) + " words, " + std::to_string(e.entries) + " entries, " +
	        std::to_string(e.findings) + " findings, sha256 " + e.digest;
	for (std::size_t k = 0; k < e.unread.size(); k++)
		line += (k == 0 ? ", not read to the end: " : ", ") + e.unread[k];
	if (l.same_as != 0)
		line += ", same database as line " + std::to_string(l.same_as);
	return line + "\n";
}

// Paths may hold bytes that are not UTF-8; they become U+FFFD. On a
// terminal every character from U+007F up is escaped, as in --json.
std::string json_line(const json &j)
{
	return j.dump(-1, ' ', out_to_terminal(), json::error_handler_t::replace) + "\n";
}

std::string json_of(const shelf_line &l)
{
	if (!l.why.empty())
		return json_line({{"where", l.where}, {"error", l.why}});
	const examined &e = l.e;
	json j = {{"where", l.where},         {"variant", variant_name(e.width)},
	          {"sha256", e.digest},       {"messages", e.messages},
	          {"locations", e.locations}, {"objects", e.objects},
	          {"words", e.words},         {"entries", e.entries},
	          {"unread", e.unread},       {"findings", e.findings},
	          {"same_as", nullptr}};
	if (l.same_as != 0)
		j["same_as"] = l.same_as;
	return json_line(j);
}

void put(const std::string &s)
{
	out_data(s.data(), s.size());
}

}

int run_shelf(const std::vector<const char *> &paths, unsigned jobs, shelf_format format)
{
	shelf s = walk_shelf(paths, jobs);
	if (format == shelf_format::html) {
		put(shelf_page(s));
	} else {
		for (const shelf_line &l : s.lines)
			if (format == shelf_format::text)
				out_str(text_line(l).c_str());
			else
				put(json_of(l));
		if (format == shelf_format::text)
			out_str(("Other files, which hold no EDT file: " + std::to_string(s.others) + "\n").c_str());
		else
			put(json_line({{"other_files", s.others}}));
	}
	out_finish();
	return s.failed ? 1 : 0;
}
