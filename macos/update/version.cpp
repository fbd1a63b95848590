/*
 * Reads the installed version and compares version strings by number. parseVer splits the text
 * into three integer parts through partValue, which never fails. Malformed or missing parts count
 * as 0, and versionLess compares the triples field by field.
 */
#include "update/version.h"

#include <limits>

#include "core/files.h"
#include "core/path.h"
#include "core/version.h"

std::string localVersion(const std::string& webAppDir) {
  auto content = readFile(joinPath({webAppDir, "VERSION"}));
  if (!content) return kBuildVersion;
  std::string version = trimSpace(*content);
  return version.empty() ? kBuildVersion : version;
}

namespace {

// An optional sign and at least one digit, nothing else; 0 otherwise.
int64_t partValue(std::string_view part) {
  bool negative = false;
  if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
    negative = part.front() == '-';
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
  }
  // Accumulate towards the sign's own end so that INT64_MIN is reachable.
  constexpr int64_t max = std::numeric_limits<int64_t>::max();
  constexpr int64_t min = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  for (char c : part) {
    int digit = c - '0';
    if (negative) {
      // Checked before multiplying so the value never overflows; for example the digits of
      // 9223372036854775808 end exactly at INT64_MIN, and one more digit returns min.
      if (value < (min + digit) / 10) return min;
      value = value * 10 - digit;
    } else {
      if (value > (max - digit) / 10) return max;
      value = value * 10 + digit;
    }
  }
  return value;
}

}  // namespace

VersionTriple parseVer(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  int64_t parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    size_t dot = text.find('.');
    // substr with npos takes the rest, so "1.2" gives 1, 2, 0 and "v1.x.3" gives 1, 0, 3.
    parts[i] = partValue(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return {parts[0], parts[1], parts[2]};
}

bool versionLess(std::string_view a, std::string_view b) { return parseVer(a) < parseVer(b); }
