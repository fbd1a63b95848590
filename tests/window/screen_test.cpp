/*
 * Tests screenSize through MacTools: one osascript answer counts only as strict "W,H" with the
 * width above 640 and the height above 480, and anything else falls back to 1440 by 900.
 */
#include <gtest/gtest.h>

#include "support/recording_runner.h"
#include "window/screen.h"

// The macOS measurement, with its plausibility rule applied.
TEST(ScreenSize, AcceptsOnlyAPlausibleMeasurement) {
  struct Case {
    CannedResult answer;
    long width, height;
  } cases[] = {
      {{.text = "1920,1080\n"}, 1920, 1080},
      {{.text = "641,481"}, 641, 481},
      {{.text = "640,480"}, 1440, 900},
      {{.text = "2560,480"}, 1440, 900},
      {{.text = "1920, 1080"}, 1440, 900},
      {{.text = "1920,1080,1"}, 1440, 900},
      {{.text = "garbage"}, 1440, 900},
      {{.text = "1920,1080", .exitStatus = 1}, 1440, 900},
      {{.cannotStart = true}, 1440, 900},
  };
  for (const Case& c : cases) {
    RecordingScope rec;
    rec.runner.answer(c.answer);
    MacTools mac;
    ScreenSize size = screenSize(mac);
    EXPECT_EQ(size.width, c.width) << c.answer.text;
    EXPECT_EQ(size.height, c.height) << c.answer.text;
    // A rejected measurement is not retried: exactly one call in every case.
    ASSERT_EQ(rec.runner.calls().size(), 1u);
    EXPECT_EQ(rec.runner.calls()[0].command.program, "osascript");
  }
}
