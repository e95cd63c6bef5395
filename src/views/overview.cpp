// The page's view of the whole map is drawn here from the boxes' places,
// not by dot, so that it costs no second drawing; the start's mark is put
// where dot drew location 0.
#include "overview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "../map/label.h"

std::string overview_svg(const std::vector<map_box> &boxes, int linked)
{
	if (boxes.empty())
		return "";
	int left = boxes[0].x, right = left, bottom = boxes[0].y, top = bottom;
	for (const map_box &b : boxes) {
		left = std::min(left, b.x - b.width / 2);
		right = std::max(right, b.x + (b.width + 1) / 2);
		bottom = std::min(bottom, b.y - b.height / 2);
		top = std::max(top, b.y + (b.height + 1) / 2);
	}
	std::string out = "<svg class=\"overview\" viewBox=\"-4 -4 " + std::to_string(right - left + 8) + " " +
	                  std::to_string(top - bottom + 8) + "\" role=\"img\" aria-label=\"The whole map, scaled\">\n";
	for (const map_box &b : boxes) {
		bool link = b.node < linked;
		if (link)
			out += "<a href=\"#l" + std::to_string(b.node) + "\">";
		out += "<rect";
		if (b.node == 0)
			out += " class=\"start\"";
		else if (!link)
			out += " class=\"missing\"";
		out += " x=\"" + std::to_string(b.x - b.width / 2 - left) + "\" y=\"" +
		       std::to_string(top - (b.y + (b.height + 1) / 2)) + "\" width=\"" + std::to_string(b.width) +
		       "\" height=\"" + std::to_string(b.height) + "\" rx=\"6\"><title>";
		append_html(out, b.head);
		out += "</title></rect>";
		if (link)
			out += "</a>";
		out += "\n";
	}
	return out + "</svg>\n";
}

namespace {

// The middle of the outline dot drew for L0, in pixels from the drawing's
// top left: dot translates the whole drawing to start at its corner, so
// the first numbers of its path or polygon, taken by pairs, are moved as
// dot moves the graph, in points, which the page shows at 4/3 of a pixel.
bool start_centre(const std::string &svg, long &x, long &y)
{
	std::size_t at = svg.find("<g id=\"graph0\" class=\"graph\" transform=\"");
	std::size_t open = at == std::string::npos ? at : svg.find("translate(", at);
	std::size_t node = svg.find("<title>L0</title>");
	std::size_t outline = std::string::npos;
	if (node != std::string::npos)
		outline = std::min(svg.find(" d=\"", node), svg.find(" points=\"", node));
	if (outline != std::string::npos)
		outline = svg.find('"', outline);
	double dx = 0, dy = 0;
	if (open == std::string::npos || outline == std::string::npos ||
	    std::sscanf(svg.c_str() + open, "translate(%lf %lf)", &dx, &dy) != 2)
		return false;
	double low[2] = {1e18, 1e18}, high[2] = {-1e18, -1e18};
	std::size_t end = svg.find('"', outline + 1), k = outline + 1;
	for (int count = 0; k < end; count++) {
		while (k < end && std::string_view("-.0123456789").find(svg[k]) == std::string_view::npos)
			k++;
		if (k >= end)
			break;
		char *after = nullptr;
		double v = std::strtod(svg.c_str() + k, &after);
		k = static_cast<std::size_t>(after - svg.c_str());
		low[count % 2] = std::min(low[count % 2], v);
		high[count % 2] = std::max(high[count % 2], v);
	}
	if (low[0] > high[0] || low[1] > high[1])
		return false;
	x = std::lround(((low[0] + high[0]) / 2 + dx) * 4 / 3);
	y = std::lround(((low[1] + high[1]) / 2 + dy) * 4 / 3);
	return true;
}

}

std::string start_mark(const std::string &svg)
{
	long x = 0, y = 0;
	if (!start_centre(svg, x, y))
		return "";
	return "<span class=\"start\" style=\"left:" + std::to_string(x) + "px;top:" + std::to_string(y) +
	       "px\"></span>";
}

std::string opening_corner(const std::string &svg)
{
	long x = 0, y = 0;
	double width = 0, height = 0;
	std::size_t at = svg.find("<svg width=\"");
	if (!start_centre(svg, x, y) || at == std::string::npos ||
	    std::sscanf(svg.c_str() + at, "<svg width=\"%lfpt\" height=\"%lfpt\"", &width, &height) != 2)
		return "";
	std::string corner;
	if (x * 2 > width * 4 / 3)
		corner += " right";
	if (y * 2 > height * 4 / 3)
		corner += " bottom";
	return corner;
}
