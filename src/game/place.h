// Building a source into an editor's file: the database of the source
// placed into the file of a host, which keeps all that the source leaves
// as it is.
#pragma once

#include <string>

#include "builder.h"
#include "game_source.h"

namespace builder {

// HOST's file with db in it: a table whose content is HOST's own stays
// where it stands; a changed one goes where it stood if it fits there,
// else into the first free room of the image that holds it, and free
// bytes at the image's end are cut off. If no room under the 16-bit game
// addresses holds it, or compact asks for it, the whole database is laid
// out afresh after the header. Opens HOST as the listing does, its
// failures ending the run. Returns false for a database too large even
// then, with the source position to blame (from places, when given) and
// what is wrong.
struct placement {
	Bytes file;
	int line = 1, column = 1;
	std::string error;
};
bool place_database(const Database &db, const char *host, placement &p, const SourcePlaces *places = nullptr,
                    bool compact = false);

// The whole database laid out afresh after the header, whose unused byte
// is given, texts and lists stored once; false for one too large for the
// game addresses, naming the first item that does not fit.
bool lay_afresh(const Database &db, const SourcePlaces *places, std::uint8_t unused, const Variant &v, Bytes &image,
                placement &p);

// morvel --build SOURCE --host HOST -o OUT [--compact]; returns the run's status.
int build_game(const char *source, const char *host, const char *out, bool compact);

}
