// The catalogue as one page: a table in path order, the copies of one
// database grouped under its first, each game's findings under its row.
#include <map>

#include "../map/label.h"
#include "shelf.h"

namespace {

constexpr const char *style = "body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}"
			      "th,td{border:1px solid #999;padding:.2em .5em;text-align:left;vertical-align:top}"
			      "td.n{text-align:right}tr.copy td:first-child{padding-left:2em}td.why{color:#a00}"
			      "code{font-size:.85em}ul{margin:.2em 0}\n";

// The order here is that of the cells row() writes. The count of ten is also held in its colspans:
// 9 for a reason beside the path, 10 for the findings, so a column added here changes all three
// places.
constexpr const char *columns[] = {"Where",    "Variant", "Messages", "Locations",
                                   "Objects",  "Words",   "Entries",  "Not read to the end",
                                   "Findings", "SHA-256"};

std::string escaped(const std::string &raw)
{
	std::string out;
	append_html(out, raw);
	return out;
}

// The text goes in as it stands, so a caller escapes what comes from a file first; markup such as
// the digest's code element passes through whole.
std::string cell(const std::string &text, const char *kind = nullptr)
{
	return std::string("<td") + (kind != nullptr ? std::string(" class=\"") + kind + "\"" : "") + ">" + text +
	       "</td>";
}

std::string number(long long n)
{
	return cell(std::to_string(n), "n");
}

// Row k of the catalogue, with an id that the copies' rows link to.
std::string row(const shelf_line &l, std::size_t k)
{
	// Appended, not added to a literal, which g++ 12's optimizer takes for
	// an overlapping copy.
	std::string id = "g";
	// k counts from 0 but same_as from 1, so the first line gets the id g1, which a copy with
	// same_as 1 links to.
	id += std::to_string(k + 1);
	std::string out = "<tr id=\"" + id + "\"" + (l.same_as != 0 ? " class=\"copy\"" : "") + ">";
	out += cell(escaped(l.where));
	// A line with a reason has no examined values to show, so the row ends here, the reason
	// filling the nine columns after the path.
	if (!l.why.empty())
		return out + "<td class=\"why\" colspan=\"9\">" + escaped(l.why) + "</td></tr>\n";
	const examined &e = l.e;
	std::string unread;
	for (const std::string &t : e.unread)
		unread += (unread.empty() ? "" : ", ") + escaped(t);
	out += cell("EDT" + std::to_string(e.width)) + number(e.messages) + number(e.locations) + number(e.objects) +
	       number(e.words) + number(e.entries) + cell(unread) + number(static_cast<long long>(e.findings));
	std::string digest = "<code>" + e.digest + "</code>";
	if (l.same_as != 0)
		digest += " same database as <a href=\"#g" + std::to_string(l.same_as) + "\">line " +
		          std::to_string(l.same_as) + "</a>";
	out += cell(digest) + "</tr>\n";
	if (e.findings > 0) {
		out += "<tr class=\"findings\"><td colspan=\"10\"><ul>\n";
		for (const std::string &f : e.first)
			out += "<li>" + escaped(f) + "</li>\n";
		out += "</ul>";
		// With 12 findings and 5 of them in first, the page says "and 7 more"; the comparison also
		// keeps the unsigned difference from wrapping.
		if (e.findings > e.first.size())
			out += "<p>and " + std::to_string(e.findings - e.first.size()) +
			       " more, which --check lists</p>";
		out += "</td></tr>\n";
	}
	return out;
}

}

std::string shelf_page(const shelf &s)
{
	// The policy lets the page load nothing and run no script; only inline styles work, which the
	// style element below relies on.
	std::string out =
		"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
		"<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
		"base-uri 'none'; form-action 'none'\">\n"
		"<meta name=\"viewport\" content=\"width=device-width, "
		"initial-scale=1\">\n<title>Shelf</title>\n<style>\n";
	out += style;
	out += "</style>\n</head>\n<body>\n<h1>Shelf</h1>\n<table>\n<thead><tr>";
	for (const char *c : columns)
		out += std::string("<th>") + c + "</th>";
	out += "</tr></thead>\n<tbody>\n";
	// Each database's first copy, in path order, and its copies under it.
	std::map<int, std::vector<std::size_t>> copies;
	// One level of grouping is enough, since walk_shelf sets same_as to the first line with that
	// digest, never to another copy.
	for (std::size_t k = 0; k < s.lines.size(); k++)
		if (s.lines[k].same_as != 0)
			copies[s.lines[k].same_as].push_back(k);
	for (std::size_t k = 0; k < s.lines.size(); k++) {
		if (s.lines[k].same_as != 0)
			continue;
		out += row(s.lines[k], k);
		for (std::size_t c : copies[static_cast<int>(k + 1)])
			out += row(s.lines[c], c);
	}
	out += "</tbody>\n</table>\n<p>Other files, which hold no EDT file: " + std::to_string(s.others) +
	       "</p>\n</body>\n</html>\n";
	return out;
}
