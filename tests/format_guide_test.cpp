// The database format guide keeps tables of the header fields, of the
// condition and action codes with what their parameters refer to, and of
// the map's directions; they are read from the guide itself and held
// against the program's own, so that the guide cannot drift from the code.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../src/format/decode.h"
#include "../src/map/layout.h"
#include "support.h"

namespace {

using Row = std::vector<std::string>;

// A table row's cells, trimmed, without the backticks around names.
Row cells(const std::string &line)
{
	Row row;
	std::istringstream in(line.substr(1));
	for (std::string cell; std::getline(in, cell, '|');) {
		std::string kept;
		for (char c : cell)
			if (c != '`')
				kept += c;
		std::size_t from = kept.find_first_not_of(' '), to = kept.find_last_not_of(' ');
		row.push_back(from == std::string::npos ? "" : kept.substr(from, to - from + 1));
	}
	return row;
}

// The body rows of the guide's table whose heading row begins with this cell.
std::vector<Row> table(const std::string &first_heading)
{
	std::istringstream guide(read_file(FORMAT_GUIDE));
	std::vector<Row> rows;
	bool inside = false;
	for (std::string line; std::getline(guide, line);) {
		bool is_row = !line.empty() && line[0] == '|';
		if (!inside) {
			inside = is_row && cells(line).at(0) == first_heading;
			if (inside)
				std::getline(guide, line); // the alignment row
		} else if (is_row) {
			rows.push_back(cells(line));
		} else {
			break;
		}
	}
	return rows;
}

TEST(FormatGuide, CodeTablesAreTheTokenTable)
{
	struct list {
		const char *heading;
		int base, rows;
	};
	constexpr list lists[] = {
		{"Condition", condition_base, action_base - condition_base},
		{"Action", action_base, token_rows - action_base},
	};
	for (const list &l : lists) {
		SCOPED_TRACE(l.heading);
		std::vector<Row> rows = table(l.heading);
		ASSERT_EQ(rows.size(), static_cast<std::size_t>(l.rows));
		for (int code = 0; code < l.rows; code++) {
			const token_entry &t = Token[l.base + code];
			std::string kinds = t.parameters == 0 ? "—" : "";
			for (int p = 0; p < t.parameters; p++)
				kinds += (p > 0 ? ", " : "") +
				         std::string(param_kind_names[static_cast<int>(parameter_kind(&t, p))]);
			EXPECT_EQ(rows[code], (Row{std::to_string(code), t.name, std::to_string(t.parameters), kinds}));
		}
	}
}

// Every field from byte 0 to the header's end, in order, each where the
// one before it ends, and each named field where the code reads it.
TEST(FormatGuide, HeaderTableIsTheHeaderPositions)
{
	struct field {
		const char *name;
		int position;
	};
	// clang-format off
	constexpr field fields[] = {
		{"hdr_text_color", hdr_text_color},         {"hdr_screen_color", hdr_screen_color},
		{"hdr_border_color", hdr_border_color},     {"hdr_portable", hdr_portable},
		{"hdr_objects", hdr_objects},               {"hdr_locations", hdr_locations},
		{"hdr_messages", hdr_messages},             {"hdr_system_messages", hdr_system_messages},
		{"hdr_action_table", hdr_action_table},     {"hdr_status_table", hdr_status_table},
		{"hdr_object_texts", hdr_object_texts},     {"hdr_location_texts", hdr_location_texts},
		{"hdr_message_texts", hdr_message_texts},   {"hdr_system_texts", hdr_system_texts},
		{"hdr_movement", hdr_movement},             {"hdr_vocabulary", hdr_vocabulary},
		{"hdr_object_starts", hdr_object_starts},
	};
	// clang-format on
	std::vector<Row> rows = table("Byte");
	ASSERT_EQ(rows.size(), std::size(fields) + 1);
	EXPECT_EQ(rows[0].at(3), "—"); // byte 0, which nothing reads
	int next = 0;
	for (std::size_t k = 0; k < rows.size(); k++) {
		const Row &row = rows[k];
		ASSERT_EQ(row.size(), 4u);
		SCOPED_TRACE(row[3]);
		EXPECT_EQ(std::stoi(row[0]), next);
		next = std::stoi(row[0]) + std::stoi(row[1]);
		if (k > 0) {
			EXPECT_EQ(row[3], fields[k - 1].name);
			EXPECT_EQ(std::stoi(row[0]), fields[k - 1].position);
		}
	}
	EXPECT_EQ(next, 27); // the header's length
}

// The words the map reads as directions, in the code's order.
TEST(FormatGuide, DirectionTableIsTheMapsTable)
{
	std::vector<Row> rows = table("Word");
	ASSERT_EQ(rows.size(), std::size(directions));
	for (std::size_t k = 0; k < rows.size(); k++)
		EXPECT_EQ(rows[k], (Row{directions[k].word, directions[k].name}));
}

}
