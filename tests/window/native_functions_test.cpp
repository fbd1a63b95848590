/*
 * Tests the native functions against a recorded runner. pickImages turns the chooser's lines into
 * JSON array text, browseFolder trims both the start folder and the choice, and the printer wizard
 * is started, not waited for.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/recording_runner.h"
#include "window/native_functions.h"

using Args = std::vector<std::string>;

TEST(PickImages, ChooserLinesBecomeAJsonArray) {
  struct Case {
    CannedResult answer;
    std::vector<std::string> paths;
  } cases[] = {
      {{.text = "/a/b.jpg\n/c d/é.png\n"}, {"/a/b.jpg", "/c d/é.png"}},
      {{.text = "/z.png\n/a.png"}, {"/z.png", "/a.png"}},
      {{.text = "/trailing blank.jpg \n\n  \n"}, {"/trailing blank.jpg"}},
      {{.text = "/quote\"and\\back.webp\n"}, {"/quote\"and\\back.webp"}},
      {{.text = ""}, {}},
      {{.text = "/a.jpg\n", .exitStatus = 1}, {}},
      {{.cannotStart = true}, {}},
  };
  for (const Case& c : cases) {
    RecordingScope rec;
    rec.runner.answer(c.answer);
    std::string json = pickImages();
    // Blank lines and trailing spaces are dropped. A nonzero exit empties the list even when paths
    // were printed.
    EXPECT_EQ(nlohmann::json::parse(json), nlohmann::json(c.paths)) << json;
    if (c.paths.empty()) {
      // An empty list must be exactly the text [], not merely parse as one.
      EXPECT_EQ(json, "[]");
    }
  }
}

TEST(PickImages, NamesThatAreNotUtf8GiveAnEmptyList) {
  RecordingScope rec;
  rec.runner.answer({.text = "/ok.jpg\n/bad\xff.jpg\n"});
  // One invalid name empties the whole list, not just its own entry.
  EXPECT_EQ(pickImages(), "[]");
}

TEST(BrowseFolder, ReturnsTheTrimmedChoiceOrNothing) {
  RecordingScope rec;
  rec.runner.answer({.text = "  /home/e/Φωτό/ \n"});
  // The start " /home/e " becomes --filename=/home/e/, trimmed and with a trailing slash. A blank
  // start adds no --filename at all.
  EXPECT_EQ(browseFolder(" /home/e "), "/home/e/Φωτό/");
  rec.runner.answer({.exitStatus = 1});
  EXPECT_EQ(browseFolder("\t \n"), "");
  auto& calls = rec.runner.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].command.args, (Args{"--title=Επιλογή φακέλου", "--file-selection",
                                         "--directory", "--filename=/home/e/"}));
  EXPECT_EQ(calls[1].command.args,
            (Args{"--title=Επιλογή φακέλου", "--file-selection", "--directory"}));
}

TEST(AddPrinterWizard, StartsWithoutWaiting) {
  RecordingScope rec;
  addPrinterWizard();
  ASSERT_EQ(rec.runner.calls().size(), 1u);
  // "start" is the runner's way of launching a program without waiting for it.
  EXPECT_EQ(rec.runner.calls()[0].way, "start");
  EXPECT_EQ(rec.runner.calls()[0].command.program, "system-config-printer");
}
