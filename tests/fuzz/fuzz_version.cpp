// Version parsing never fails, and the comparison is a strict order that
// agrees with the parsed triples.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "update/version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\n');
  std::string a = input.substr(0, split);
  std::string b = split == std::string::npos ? "" : input.substr(split + 1);
  VersionTriple ta = parseVer(a), tb = parseVer(b);
  bool less = versionLess(a, b), greater = versionLess(b, a);
  if (versionLess(a, a)) std::abort();
  if (less && greater) std::abort();
  if (less != (ta < tb) || greater != (tb < ta)) std::abort();
  // One lowercase "v" is dropped, and only one.
  if (!a.starts_with('v') && parseVer("v" + a) != ta) std::abort();
  if (a.starts_with('v') && parseVer("v" + a).major != 0 && a.size() > 1) std::abort();
  return 0;
}
