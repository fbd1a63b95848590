// Path cleaning must be idempotent and produce canonical text, whatever bytes
// it is given.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string clean = cleanPath(input);
  if (clean.empty()) std::abort();
  if (cleanPath(clean) != clean) std::abort();
  if (clean.find("//") != std::string::npos) std::abort();
  if (clean.size() > 1 && clean.back() == '/') std::abort();
  if (clean.find("/./") != std::string::npos || clean.ends_with("/.")) std::abort();
  if (!input.empty() && (input[0] == '/') != (clean[0] == '/')) std::abort();
  if (clean[0] == '/' && (clean.starts_with("/../") || clean == "/..")) std::abort();
  // The parent is clean and never longer than the path.
  std::string parent = parentPath(clean);
  if (cleanPath(parent) != parent || parent.size() > clean.size()) std::abort();
  // Joining the parent and the base gives the path back, for a plain last element.
  std::string base = baseName(clean);
  if (base != ".." && base != "." && base != "/" && joinPath({parent, base}) != clean) std::abort();
  return 0;
}
