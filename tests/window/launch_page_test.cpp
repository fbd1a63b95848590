/*
 * Tests windowTitle and startPage per LaunchMode: only the kiosk title carries a version, read
 * from VERSION and trimmed, and each start page is a path appended to the base URL.
 */
#include <gtest/gtest.h>

#include "core/version.h"
#include "support/temp_dir.h"
#include "window/launch_page.h"

TEST(LaunchPage, TitleAndStartPageByMode) {
  TempDir app;
  // Padded as " 2.3.1\n", so the title checks that whitespace is trimmed.
  putFile(app / "VERSION", " 2.3.1\n");
  struct Case {
    LaunchMode mode;
    const char* title;
    const char* page;
  } cases[] = {
      {LaunchMode::kiosk, "Vorkanta Vux 2.3.1", "http://127.0.0.1:8091/kiosk"},
      {LaunchMode::web, "Vorkanta Vux \xE2\x80\x94 Online", "http://127.0.0.1:8091/web"},
      {LaunchMode::studio, "Vorkanta Vux \xE2\x80\x94 Studio", "http://127.0.0.1:8091/studio/login"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowTitle(c.mode, app.path()), c.title);
    EXPECT_EQ(startPage(c.mode, "http://127.0.0.1:8091/"), c.page);
  }
}

TEST(LaunchPage, KioskTitleFallsBackToTheBuildVersion) {
  TempDir app;
  std::string expected = std::string("Vorkanta Vux ") + kBuildVersion;
  EXPECT_EQ(windowTitle(LaunchMode::kiosk, app.path()), expected);
  // Whitespace only counts as no version, like a missing file.
  putFile(app / "VERSION", " \n\t");
  EXPECT_EQ(windowTitle(LaunchMode::kiosk, app.path()), expected);
}
