// The other views of a database: each opens the file as the listing does,
// reads every table it needs through the views' reader and returns the
// run's exit status, 1 when some table could not be read to its end.
#pragma once

#include <functional>
#include <string>
#include <vector>

int export_json(const char *path);
int export_map(const char *path);
// Finds every reference that names nothing; 1 when it finds any.
int check_database(const char *path);
// The same of several FILEs, each finding prefixed by its FILE.
int check_files(const std::vector<const char *> &paths);
struct image_bytes;
struct fault_record;
// The same of an image that any thread holds: each finding handed over as
// a line "TABLE:ITEM: what is wrong", nothing written; returns the tables
// not read to their end.
using finding_sink = std::function<void(const std::string &line)>;
std::vector<fault_record> check_image(const image_bytes &image, const finding_sink &found);
// With salvage, a file that is no editor file is one comment line naming
// its size and SHA-256, and a success. With make_names or the path of an
// earlier source, old, the items are written with names (those of old
// where it names them).
int export_source(const char *path, bool salvage = false, bool make_names = false, const char *old = nullptr);
int export_html(const char *path);

// A box of the map as it is laid out, in points, y to the north, and the
// text of its first line as stored.
struct map_box {
	int node;
	int x, y, width, height;
	std::string head;
};

// The map of the open database as DOT, to standard output when into is
// null, the tables it could not read to their end noted in faults;
// locations below linked_locations link to "#l<n>" of a page. When
// the built-in compass words name fewer than half of the exits, and no
// --compass was given, the map says so in a comment, and note is set to
// that sentence, its words as stored (else emptied). Boxes, if given, is
// set to the boxes of the locations and of the missing ones.
struct fault_log;
void draw_map(fault_log &faults, std::string *into, int linked_locations, std::string *note = nullptr,
              std::vector<map_box> *boxes = nullptr);
