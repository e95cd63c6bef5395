// The methods the server answers, one function each. A handler reads its
// params with json's checked accessors (a missing or mistyped field is
// the client's error: invalid params) and returns the result; a
// notification's result is dropped.
#pragma once

#include "rpc.h"

namespace lsp {

json did_open(const json &params);
json did_change(const json &params);
json did_close(const json &params);

json hover(const json &params);
json definition(const json &params);
json references(const json &params);
json document_symbols(const json &params);
json completion(const json &params);
json prepare_rename(const json &params);
json rename(const json &params);
json folding_ranges(const json &params);
json inlay_hints(const json &params);
json code_actions(const json &params);

// What the server can do, for the answer to "initialize".
json capabilities();

}
