#include "window/bridge.h"

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "window/native_functions.h"

using nlohmann::json;

namespace {

// The argument array; fails with the decoder's message, or with "function
// arguments mismatch" when it does not hold exactly `count` values.
Result<json> decodeArguments(std::string_view request, size_t count) {
  json args;
  try {
    args = json::parse(request);
  } catch (const json::exception& e) {
    return fail(e.what());
  }
  if (!args.is_array()) {
    return fail(std::string("type must be array, but is ") + args.type_name());
  }
  if (args.size() != count) return fail("function arguments mismatch");
  return args;
}

// A text parameter: a string as it is, null as the empty text; fails with the
// decoder's message for anything else.
Result<std::string> textArgument(const json& value) {
  if (value.is_null()) return std::string();
  try {
    return value.get<std::string>();
  } catch (const json::exception& e) {
    return fail(e.what());
  }
}

// The failure's message as a JSON string, whatever bytes it holds: decoder
// messages quote the request, which need not be UTF-8.
BridgeReply rejected(const std::string& message) {
  return {-1, json(message).dump(-1, ' ', false, json::error_handler_t::replace)};
}

BridgeReply resolved(const json& result) {
  try {
    return {0, result.dump()};
  } catch (const json::exception& e) {
    return rejected(e.what());
  }
}

}  // namespace

BridgeReply answerCall(NativeFunction function, std::string_view request) {
  switch (function) {
    case NativeFunction::browseFolder: {
      auto args = decodeArguments(request, 1);
      if (!args) return rejected(args.error().message);
      auto start = textArgument((*args)[0]);
      if (!start) return rejected(start.error().message);
      return resolved(browseFolder(*start));
    }
    case NativeFunction::pickImages: {
      auto args = decodeArguments(request, 0);
      if (!args) return rejected(args.error().message);
      return resolved(pickImages());
    }
    case NativeFunction::addPrinter: {
      auto args = decodeArguments(request, 0);
      if (!args) return rejected(args.error().message);
      addPrinterWizard();
      return resolved(nullptr);
    }
  }
  return rejected("unknown function");
}
