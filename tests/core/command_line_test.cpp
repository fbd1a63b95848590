/*
 * Checks how readCommandLine turns words into a launch mode and the skip-update switch. Letter
 * case and leading or trailing dashes and slashes are ignored, but a dash inside a word makes it
 * unknown and it is dropped. A later web or studio word replaces an earlier one, while kiosk after
 * studio leaves studio.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

TEST(CommandLine, Words) {
  struct Case {
    std::vector<std::string> words;
    LaunchMode mode;
    bool skipUpdate;
  } cases[] = {
      {{}, LaunchMode::kiosk, false},
      {{"--WEB"}, LaunchMode::web, false},
      {{"/Studio/"}, LaunchMode::studio, false},
      {{"-/noupdate/-"}, LaunchMode::kiosk, true},
      {{"web", "studio"}, LaunchMode::studio, false},
      {{"studio", "web"}, LaunchMode::web, false},
      {{"studio", "kiosk"}, LaunchMode::studio, false},
      {{"noupdate", "web"}, LaunchMode::web, true},
      {{"no-update", "w-eb", "webb"}, LaunchMode::kiosk, false},
      {{"web", "no-update", "webb"}, LaunchMode::web, false},
      {{"", "--", "/"}, LaunchMode::kiosk, false},
  };
  for (const Case& c : cases) {
    LaunchOptions o = readCommandLine(c.words);
    std::string shown;
    for (auto& w : c.words) shown += "'" + w + "' ";
    EXPECT_EQ(o.mode, c.mode) << shown;
    EXPECT_EQ(o.skipUpdate, c.skipUpdate) << shown;
  }
}

// With a count of 1 the only entry is the program name, so its web is never read; with 2, only
// noupdate is read.
TEST(CommandLine, ProgramNameIsNeverRead) {
  const char* argv[] = {"web", "noupdate"};
  LaunchOptions o = readCommandLine(1, argv);
  EXPECT_EQ(o.mode, LaunchMode::kiosk);
  EXPECT_FALSE(o.skipUpdate);
  o = readCommandLine(2, argv);
  EXPECT_EQ(o.mode, LaunchMode::kiosk);
  EXPECT_TRUE(o.skipUpdate);
}
