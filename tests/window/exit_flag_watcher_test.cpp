/*
 * Tests ExitFlagWatcher, which calls back once when a file or directory appears at its path and
 * removes it, and removeExitFlag. The sleeps give the watcher several turns, so a report that must
 * not happen gets its chance to appear.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>

#include "core/files.h"
#include "support/launcher.h"
#include "support/temp_dir.h"
#include "window/exit_flag_watcher.h"

TEST(ExitFlagWatcher, FindsTheFlagRemovesItAndReportsOnce) {
  for (bool asDirectory : {false, true}) {
    SCOPED_TRACE(asDirectory ? "directory" : "file");
    TempDir data;
    std::string flag = data / "exit.flag";
    std::atomic<int> found{0};
    ExitFlagWatcher watcher(flag, [&] { ++found; });
    // No flag yet, so half a second must pass with no report.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(found, 0);
    if (asDirectory) {
      ASSERT_EQ(::mkdir(flag.c_str(), 0755), 0);
    } else {
      putFile(flag, "");
    }
    EXPECT_TRUE(eventually(3, [&] { return found == 1; }));
    EXPECT_FALSE(pathExists(flag));
    // It ends after its one report: a second flag stays where it is.
    putFile(flag, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(pathExists(flag));
  }
}

TEST(ExitFlagWatcher, ReportsNothingOnceStopped) {
  TempDir data;
  std::string flag = data / "exit.flag";
  std::atomic<int> found{0};
  ExitFlagWatcher watcher(flag, [&] { ++found; });
  // Stopped before any flag exists, the watcher must leave a later flag in place.
  watcher.stop();
  putFile(flag, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(pathExists(flag));
  watcher.stop();  // a second stop is harmless
}

TEST(ExitFlagWatcher, StaleFlagIsRemovedBeforeWatching) {
  TempDir data;
  std::string flag = data / "exit.flag";
  // removeExitFlag handles a missing path, a file and a directory alike.
  removeExitFlag(flag);  // nothing there: no complaint
  putFile(flag, "1");
  removeExitFlag(flag);
  EXPECT_FALSE(pathExists(flag));
  ASSERT_EQ(::mkdir(flag.c_str(), 0755), 0);
  removeExitFlag(flag);
  EXPECT_FALSE(pathExists(flag));
}
