/*
 * Checks readManifest: which JSON bodies yield which latestInfo fields, and which are refused with
 * what message.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

TEST(Manifest, Reading) {
  struct Case {
    const char* body;
    // Positional order: Version, URL, SHA256, MacURL, MacSHA256, Notes, Free.
    latestInfo want;
  } cases[] = {
      {"{}", {}},
      {"null", {}},
      {R"({"version":null,"url":null,"sha256":null,"mac_url":null,"mac_sha256":null,"notes":null,"free":null})",
       {}},
      {R"({"version":"1.5.12","url":"u","sha256":"s","mac_url":" https://x/p.zip ",)"
       R"("mac_sha256":"AB ","notes":"n\nm","free":true,"other":[1,2]})",
       {"1.5.12", "u", "s", " https://x/p.zip ", "AB ", "n\nm", true}},
      // Another letter case, and the long s that folds to s.
      {R"({"VERSION":"2.0","Mac_URL":"m","MAC_\u017fHA256":"d","FREE":false,"Notes":"x"})",
       {.Version = "2.0", .MacURL = "m", .MacSHA256 = "d", .Notes = "x"}},
      // A later key for the same field wins, whatever its case.
      {R"({"version":"1","Version":"2"})", {.Version = "2"}},
  };
  // A missing key and an explicit null both leave the default. Strings are kept as given, spaces
  // and case included, and unknown keys are ignored.
  for (const Case& c : cases) {
    auto got = readManifest(c.body);
    ASSERT_TRUE(got) << c.body << ": " << got.error().message;
    EXPECT_EQ(got->Version, c.want.Version) << c.body;
    EXPECT_EQ(got->URL, c.want.URL) << c.body;
    EXPECT_EQ(got->SHA256, c.want.SHA256) << c.body;
    EXPECT_EQ(got->MacURL, c.want.MacURL) << c.body;
    EXPECT_EQ(got->MacSHA256, c.want.MacSHA256) << c.body;
    EXPECT_EQ(got->Notes, c.want.Notes) << c.body;
    EXPECT_EQ(got->Free, c.want.Free) << c.body;
  }
}

// A value of the wrong type is named by its key exactly as written and by its JSON type; an array
// or a string at the top level is refused as a whole.
TEST(Manifest, ReadingFails) {
  struct Case {
    const char* body;
    const char* mentions;  // a piece of the reader's message
  } cases[] = {
      {"", "parse error"},
      {"   ", "parse error"},
      {"<html>not json</html>", "parse error"},
      {R"({"version":"1.5.12")", "parse error"},
      {R"({"version":1.5})", "\"version\" is number"},
      {R"({"Version":true})", "\"Version\" is boolean"},
      {R"({"free":"yes"})", "\"free\" is string"},
      {R"({"mac_sha256":["a"]})", "\"mac_sha256\" is array"},
      {R"(["version"])", "expected an object"},
      {R"("1.5.12")", "expected an object"},
  };
  for (const Case& c : cases) {
    auto got = readManifest(c.body);
    // Broken JSON fails in parsing: empty, blank, markup and truncated bodies all report a parse
    // error.
    ASSERT_FALSE(got) << c.body;
    EXPECT_NE(got.error().message.find(c.mentions), std::string::npos)
        << c.body << ": " << got.error().message;
  }
}
