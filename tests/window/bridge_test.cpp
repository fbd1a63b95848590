/*
 * Tests answerCall, which takes a page's JSON argument text for one NativeFunction and returns a
 * status and JSON reply. A RecordingScope's runner records each tool command and returns canned
 * results. The table checks that malformed, wrongly shaped or wrongly typed arguments give status
 * -1 with a JSON string message and start no tool, while accepted ones start exactly one. The
 * other tests check how each tool result is encoded for the page.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/recording_runner.h"
#include "window/bridge.h"

using nlohmann::json;

namespace {

// Every reply must be JSON the page can parse; returns it parsed.
json parsedReply(const BridgeReply& reply) {
  // Non-fatal check, and the parse runs with exceptions off, so a bad reply yields a discarded
  // value instead of aborting the loop.
  EXPECT_TRUE(json::accept(reply.json)) << reply.json;
  return json::parse(reply.json, nullptr, false);
}

}  // namespace

TEST(Bridge, DecodesArgumentsBeforeCalling) {
  const std::string mismatch = "function arguments mismatch";
  struct Case {
    NativeFunction function;
    std::string request;
    int status;
    std::string messagePart;  // for rejections: a part of the message
    // Tool runs expected: 0 for every rejection, 1 for every accepted call.
    size_t toolCalls;
  } cases[] = {
      {NativeFunction::browseFolder, "[]", -1, mismatch, 0},
      {NativeFunction::browseFolder, R"(["/a","/b"])", -1, mismatch, 0},
      {NativeFunction::browseFolder, "[5]", -1, "must be string", 0},
      {NativeFunction::browseFolder, R"([{"a":1}])", -1, "must be string", 0},
      {NativeFunction::browseFolder, "[true]", -1, "must be string", 0},
      {NativeFunction::browseFolder, "{}", -1, "must be array", 0},
      {NativeFunction::browseFolder, "[\"/a\"", -1, "parse error", 0},
      {NativeFunction::browseFolder, "not json \xff", -1, "parse error", 0},
      {NativeFunction::browseFolder, "[null]", 0, "", 1},
      {NativeFunction::browseFolder, R"(["/x"])", 0, "", 1},
      {NativeFunction::pickImages, "[]", 0, "", 1},
      {NativeFunction::pickImages, "[null]", -1, mismatch, 0},
      {NativeFunction::pickImages, R"([""])", -1, mismatch, 0},
      {NativeFunction::addPrinter, "[]", 0, "", 1},
      {NativeFunction::addPrinter, "[1]", -1, mismatch, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // A fresh scope per case, so the runner's call count starts at zero each time.
    RecordingScope rec;
    BridgeReply reply = answerCall(c.function, c.request);
    EXPECT_EQ(reply.status, c.status);
    json value = parsedReply(reply);
    if (c.status != 0) {
      ASSERT_TRUE(value.is_string());
      EXPECT_NE(value.get<std::string>().find(c.messagePart), std::string::npos) << value;
      // An arity mismatch must be exactly this text; other messages only need to contain their
      // part.
      if (c.messagePart == mismatch) {
        EXPECT_EQ(value, mismatch);
      }
    }
    EXPECT_EQ(rec.runner.calls().size(), c.toolCalls);
  }
}

TEST(Bridge, EncodesEachResultForThePage) {
  RecordingScope rec;
  rec.runner.answer({.text = "/home/e/\"q\" \\b/\n"});
  BridgeReply folder = answerCall(NativeFunction::browseFolder, R"([" /start \"x\" \\ "])");
  EXPECT_EQ(folder.status, 0);
  EXPECT_EQ(parsedReply(folder), "/home/e/\"q\" \\b/");
  EXPECT_EQ(rec.runner.calls().back().command.args.back(), "--filename=/start \"x\" \\/");

  // No choice: the empty text, not null.
  rec.runner.answer({.exitStatus = 1});
  EXPECT_EQ(parsedReply(answerCall(NativeFunction::browseFolder, "[null]")), "");
  // A null start adds no --filename argument, leaving three.
  EXPECT_EQ(rec.runner.calls().back().command.args.size(), 3u);

  // The photo list arrives as a string that holds the JSON array.
  rec.runner.answer({.text = "/a.jpg\n/b c.png \n"});
  // The trailing space of "/b c.png " is trimmed, and the array arrives as text inside a JSON
  // string.
  json images = parsedReply(answerCall(NativeFunction::pickImages, "[]"));
  ASSERT_TRUE(images.is_string());
  EXPECT_EQ(json::parse(images.get<std::string>()), json({"/a.jpg", "/b c.png"}));
  rec.runner.answer({.exitStatus = 1});
  // No choice still gives the text of an empty array.
  EXPECT_EQ(parsedReply(answerCall(NativeFunction::pickImages, "[]")), "[]");

  BridgeReply printer = answerCall(NativeFunction::addPrinter, "[]");
  EXPECT_EQ(printer.status, 0);
  // The printer call replies with the literal null, compared as raw text.
  EXPECT_EQ(printer.json, "null");
}

TEST(Bridge, AFolderNameThatIsNotUtf8IsARejection) {
  RecordingScope rec;
  // Byte 0xff makes the chosen name invalid UTF-8, and the reply becomes a rejection, still as a
  // string.
  rec.runner.answer({.text = "/home/\xff\n"});
  BridgeReply reply = answerCall(NativeFunction::browseFolder, "[null]");
  EXPECT_EQ(reply.status, -1);
  EXPECT_TRUE(parsedReply(reply).is_string());
}
