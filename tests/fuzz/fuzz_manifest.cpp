// Reading the manifest never throws or crashes, and reads the same body the
// same way every time.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto first = readManifest(body);
  auto second = readManifest(body);
  if (first.has_value() != second.has_value()) std::abort();
  if (first) {
    if (first->Version != second->Version || first->MacURL != second->MacURL ||
        first->MacSHA256 != second->MacSHA256 || first->Free != second->Free) {
      std::abort();
    }
  } else if (first.error().message.empty()) {
    std::abort();  // a failure must say why: it reaches the user
  }
  return 0;
}
