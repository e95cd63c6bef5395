// Building a source into an editor's file: the database of the source
// placed into the file of a host, which keeps all that the source leaves
// as it is.
#pragma once

#include <string>

#include "builder.h"

namespace builder {

// HOST's file with db in it: a table whose content is HOST's own stays
// where it stands, a changed one goes to the image's end; if that passes
// the 16-bit game addresses, the whole database is laid out afresh after
// the header. Opens HOST as the listing does, its failures ending the run.
// Returns false for a database too large even then, with the source line
// to blame and what is wrong.
struct placement {
	Bytes file;
	int line;
	std::string error;
};
bool place_database(const Database &db, const char *host, placement &p);

// morvel --build SOURCE --host HOST -o OUT; returns the run's status.
int build_game(const char *source, const char *host, const char *out);

}
