// What the server knows of a document's game: its parse, with the place of
// every field, and what each field names.
#pragma once

#include <string>

#include "documents.h"
#include "rpc.h"

namespace lsp {

// The open document a request names; a request for another fails.
document &open_document(const json &params);
// The byte offset of a request's "position".
std::size_t offset_at(const document &d, const json &params);

// Reads the document again and sends its diagnostics.
void publish_diagnostics(const std::string &uri, document &d);

}
