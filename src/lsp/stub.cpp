/*
 * Publishes an empty diagnostics list with the document's version, which clears what the client
 * shows for that uri; the handlers return null or empty JSON without reading their params.
 */
#include "analysis.h"
#include "handlers.h"
namespace lsp {
void publish_diagnostics(const std::string &uri, document &d)
{
	notify("textDocument/publishDiagnostics", {{"uri", uri}, {"version", d.version}, {"diagnostics", json::array()}});
}
json hover(const json &) { return nullptr; }
json definition(const json &) { return nullptr; }
json references(const json &) { return json::array(); }
json document_symbols(const json &) { return json::array(); }
json completion(const json &) { return json::array(); }
json capabilities() { return json::object(); }
}
