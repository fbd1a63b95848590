#pragma once
// The layer between the web view's bindings and the native functions: it
// decodes the page's argument array, calls the function and encodes the
// answer as the JSON text the page's promise settles with.

#include <string>
#include <string_view>

enum class NativeFunction { browseFolder, pickImages, addPrinter };

struct NativeBinding {
  const char* pageName;
  NativeFunction function;
};

// The page-side names, in the order they are bound.
inline constexpr NativeBinding kNativeBindings[] = {
    {"browseFolder", NativeFunction::browseFolder},
    {"pickImages", NativeFunction::pickImages},
    {"addPrinter", NativeFunction::addPrinter},
};

// What goes back to the page: status 0 resolves with `json`, -1 rejects with
// it. `json` is always valid JSON text.
struct BridgeReply {
  int status = 0;
  std::string json;
};

// Runs one call whose arguments are the JSON array text `request`. A request
// that does not decode, or has the wrong number of arguments, is answered
// with -1 and the reason as a JSON string; the function is then not called.
BridgeReply answerCall(NativeFunction function, std::string_view request);
