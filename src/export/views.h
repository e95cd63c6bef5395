// The other views of a database: each opens the file as the listing does,
// reads every table it needs through the views' reader and returns the
// run's exit status, 1 when some table could not be read to its end.
#pragma once

#include <string>

int export_json(const char *path);
int export_map(const char *path);
// Finds every reference that names nothing; 1 when it finds any.
int check_database(const char *path);
// With make_names or the path of an earlier source, old, the items are
// written with names (those of old where it names them).
int export_source(const char *path, bool make_names = false, const char *old = nullptr);
int export_html(const char *path);

// The map of the open database as DOT, to standard output when into is
// null; locations below linked_locations link to "#l<n>" of a page.
void draw_map(std::string *into, int linked_locations);
