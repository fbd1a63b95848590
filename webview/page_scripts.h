#pragma once
// The script texts the window puts into its pages for bound functions. Every
// piece of caller text they carry travels as a quoted string literal, never
// as code.

#include <string>
#include <string_view>

namespace webview_gtk {

// `text` as a JSON string literal, which is also a valid script string
// literal; U+2028 and U+2029 are escaped as well. `text` must be UTF-8.
std::string quoteJson(std::string_view text);

// Whether `text` is one complete JSON value; false for empty text.
bool isJson(std::string_view text);

// The script run at the start of every top-level document once something is
// bound: it sets up the page side of the calls. Messages go to the script
// message handler `handler` and carry `token`, so that a frame that merely
// reaches the handler cannot pose as the top document.
std::string bridgeScript(std::string_view handler, std::string_view token);

// Defines the global function `name` in a document that has the bridge.
std::string bindScript(std::string_view name);

// Removes the global function `name` from the current document.
std::string unbindScript(std::string_view name);

// Settles the call `id` of the current document with the JSON text `result`:
// status 0 resolves, any other rejects. A document that has no such call
// (a later one) ignores it.
std::string settleScript(std::string_view id, int status, std::string_view result);

}  // namespace webview_gtk
