#pragma once
// The installed version and how versions compare.

#include <cstdint>
#include <string>
#include <string_view>

struct VersionTriple {
  int64_t major = 0;
  int64_t minor = 0;
  int64_t patch = 0;
  auto operator<=>(const VersionTriple&) const = default;
};

// The trimmed content of VERSION in the web application directory; the build
// version when it is missing, unreadable or blank.
std::string localVersion(const std::string& webAppDir);

// One lowercase "v" dropped, then the first three "."-separated parts as
// signed decimal numbers. Never fails: a part that is not a plain integer
// counts 0, a missing one too, and numbers beyond 64 bits saturate.
VersionTriple parseVer(std::string_view text);

// True when a is older than b (major, then minor, then patch).
bool versionLess(std::string_view a, std::string_view b);
