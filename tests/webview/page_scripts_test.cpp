/*
 * Checks the helpers that turn caller text into page scripts. quoteJson must give a JSON string
 * literal that parses back to the very same bytes and holds no raw line terminator. isJson must
 * accept exactly one complete JSON value, surrounding whitespace allowed. The bind, unbind, settle
 * and bridge builders must let names, ids, results and tokens in only through quoteJson. The tests
 * search each built script for the quoted form rather than comparing whole scripts, so they hold
 * however the rest of the script is worded.
 */
#include "webview/page_scripts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace webview_gtk;

TEST(PageScripts, QuotedTextReadsBackUnchangedAndStaysOnOneLine) {
  // The texts cover the empty string, quotes, backslashes, a closing script tag, control bytes
  // with an embedded NUL (hence the explicit length 8), non-ASCII text, and U+2028 and U+2029,
  // which JavaScript counts as line ends.
  const std::string texts[] = {
      "",
      "plain",
      "a\"b",
      "back\\slash",
      "</script><script>alert(1)</script>",
      "line\nfeed\r\ttab",
      std::string("nul\0byte", 8),
      "\x01\x1f\x7f",
      "Επιλογή φακέλου — ok",
      "sep\u2028arators\u2029",
      "'); alert(1); ('",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string quoted = quoteJson(text);
    EXPECT_EQ(nlohmann::json::parse(quoted).get<std::string>(), text);
    // Nothing in it may end a line or the literal early in a script.
    EXPECT_EQ(quoted.find_first_of(std::string("\n\r\0", 3)), std::string::npos);
    EXPECT_EQ(quoted.find("\u2028"), std::string::npos);
    EXPECT_EQ(quoted.find("\u2029"), std::string::npos);
  }
}

TEST(PageScripts, IsJsonAcceptsOneCompleteValueOnly) {
  struct Case {
    const char* text;
    bool json;
  } cases[] = {
      {"null", true},       {"\"text\"", true},  {"[1, {\"a\": []}]", true}, {" 12.5e3 ", true},
      {"", false},          {"undefined", false}, {"'single'", false},       {"[1,]", false},
      {"{} {}", false},     {"alert(1)", false},  {"\"\xff\"", false},       {"NaN", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isJson(c.text), c.json) << c.text;
}

TEST(PageScripts, CallerTextEntersScriptsOnlyAsQuotedLiterals) {
  std::string name = "x\"]; evil(); //";
  EXPECT_NE(bindScript(name).find(quoteJson(name)), std::string::npos);
  // The raw name must not appear anywhere, so no part of it can land in the script unquoted.
  EXPECT_EQ(bindScript(name).find(name), std::string::npos);
  EXPECT_NE(unbindScript(name).find(quoteJson(name)), std::string::npos);

  std::string settle = settleScript("id\"1", -1, R"("a\"); evil(); (\"")");
  EXPECT_NE(settle.find(quoteJson("id\"1")), std::string::npos);
  EXPECT_NE(settle.find(", -1, "), std::string::npos);
  EXPECT_NE(settle.find(quoteJson(R"("a\"); evil(); (\"")")), std::string::npos);

  std::string bridge = bridgeScript("handler\"", "tok'en");
  EXPECT_NE(bridge.find("handlers[" + quoteJson("handler\"") + "]"), std::string::npos);
  EXPECT_NE(bridge.find("var token = " + quoteJson("tok'en") + ";"), std::string::npos);
  EXPECT_EQ(bridge.find('@'), std::string::npos) << "a placeholder was left in";
}
