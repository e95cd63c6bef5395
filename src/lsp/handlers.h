// The methods the server answers, one function each. A handler reads its
// params with json's checked accessors (a missing or mistyped field is
// the client's error: invalid params) and returns the result; a
// notification's result is dropped.
#pragma once

#include "rpc.h"

namespace lsp {

struct session;

json did_open(session &s, const json &params);
json did_change(session &s, const json &params);
json did_close(session &s, const json &params);

json hover(session &s, const json &params);
json definition(session &s, const json &params);
json references(session &s, const json &params);
json document_symbols(session &s, const json &params);
json completion(session &s, const json &params);
json prepare_rename(session &s, const json &params);
json rename(session &s, const json &params);
json folding_ranges(session &s, const json &params);
json inlay_hints(session &s, const json &params);
json code_actions(session &s, const json &params);

// What the server can do, for the answer to "initialize".
json capabilities();

}
