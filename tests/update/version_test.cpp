/*
 * Tests version parsing, comparison and reading the installed VERSION file. parseVer drops one
 * lowercase v, then reads up to three dot-separated parts. A missing part is 0, as is any part
 * that is not wholly a signed decimal integer, and parts beyond the third are ignored. Digits that
 * overflow int64_t saturate to its limits; in "2.0.0-beta" only the last part fails and becomes 0.
 */
#include "update/version.h"

#include <gtest/gtest.h>

#include "core/version.h"
#include "support/temp_dir.h"

// The limits that overflowing parts clamp to.
constexpr int64_t kMax = INT64_MAX;
constexpr int64_t kMin = INT64_MIN;

TEST(Version, ParseVer) {
  struct Case {
    const char* text;
    VersionTriple want;
  } cases[] = {
      {"1.5.11", {1, 5, 11}},
      {"v1.5.11", {1, 5, 11}},
      {"vv1.5.11", {0, 5, 11}},  // only one "v" is dropped
      {"V2.0.0", {0, 0, 0}},     // uppercase stays, so the part is not a number
      {" 2.0.0", {0, 0, 0}},
      {"2.0.0-beta", {2, 0, 0}},
      {"1.6", {1, 6, 0}},
      {"1..2", {1, 0, 2}},
      {"", {0, 0, 0}},
      {"v", {0, 0, 0}},
      {"1.2.3.4.5", {1, 2, 3}},
      {"+1.-2.+0", {1, -2, 0}},
      {"+.-.1_0", {0, 0, 0}},
      {"--1.1 .0x1", {0, 0, 0}},
      {"9223372036854775807.9223372036854775808.99999999999999999999999",
       {kMax, kMax, kMax}},
      {"-9223372036854775808.-9223372036854775809.-99999999999999999999",
       {kMin, kMin, kMin}},
      {"007.010.0", {7, 10, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseVer(c.text), c.want) << '"' << c.text << '"';
  }
}

// versionLess compares the parsed triples as signed numbers. So "1.5" equals "1.5.0", unparsable
// text sorts as 0.0.0, and two values that both saturate compare equal.
TEST(Version, VersionLess) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"1.5.11", "1.5.12", true},
      {"1.5.11", "1.5.11", false},
      {"1.5.11", "v1.5.11", false},
      {"1.9.9", "1.10.0", true},  // numbers, not texts
      {"1.5.11", "1.6", true},
      {"1.5", "1.5.0", false},
      {"1.5.0", "1.5", false},
      {"1.5.11", "2.0.0-beta", true},
      {"1.5.11", "V2.0.0", false},
      {"1.5.11", " 2.0.0", false},
      {"1.5.12", "1.5.11", false},
      {"-1.0.0", "0.0.0", true},   // signed comparison
      {"1.5.11", "", false},
      {"9223372036854775807.0.0", "99999999999999999999.0.0", false},  // both saturate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(versionLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

// Whitespace around the text is trimmed. An empty, blank or missing file falls back to
// kBuildVersion, which the last check pins to 1.5.11.
TEST(Version, LocalVersion) {
  TempDir tmp;
  struct Case {
    const char* content;  // nullptr: no VERSION file
    std::string want;
  } cases[] = {
      {"1.6.0\n", "1.6.0"},
      {"  1.6.0 \t\r\n", "1.6.0"},
      {"", kBuildVersion},
      {" \n\t", kBuildVersion},
      {nullptr, kBuildVersion},
  };
  // The counter gives each case its own app folder, so an earlier VERSION file cannot carry into
  // the next case.
  int n = 0;
  for (const Case& c : cases) {
    std::string app = tmp / ("app" + std::to_string(n++));
    if (c.content) putFile(app + "/VERSION", c.content);
    EXPECT_EQ(localVersion(app), c.want) << (c.content ? c.content : "(none)");
  }
  EXPECT_EQ(std::string(kBuildVersion), "1.5.11");
}
