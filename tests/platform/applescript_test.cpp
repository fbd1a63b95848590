/*
 * Checks appleQuote on a table of inputs: only backslashes and double quotes gain a backslash,
 * while tabs, newlines and non-ASCII text pass through.
 */
#include "platform/applescript.h"

#include <gtest/gtest.h>

TEST(AppleQuote, Cases) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain Ελληνικά\ttab\nline", "plain Ελληνικά\ttab\nline"},
      {"\\\"", "\\\\\\\""},  // backslash, quote -> three backslashes, quote
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\dir\\", "C:\\\\dir\\\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(appleQuote(c.in), c.out) << c.in;
}
