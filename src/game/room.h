// Free space in a host's image: the bytes that no table of the database
// uses, where a changed table can go instead of the image's end.
#pragma once

#include <cstddef>
#include <vector>

#include "builder.h"

namespace builder {

// One flag a byte of the image: used by a table, or the header.
using Use = std::vector<bool>;

// The bytes that the tables marked kept use in the loaded image, which
// holds each of them as db has it, and the header's.
Use used_bytes(const Database &db, const bool keep[table_count]);

// Where a block of size bytes goes: at was where its table stood, which
// it takes if the room from there holds it; else the first room that
// does, the free end of the image included. Marks the bytes it takes.
// Past limit, where game addresses end, there is no room: limit + 1.
std::size_t take_room(Use &use, std::size_t at, std::size_t size, std::size_t limit);

// The header field that holds table t's game address.
std::size_t table_field(int t);

}
