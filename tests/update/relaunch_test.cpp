/*
 * Tests the relaunch side of the updater: choosing which bundle to replace, writing and starting
 * the relaunch script, and how installUpdate reports failures. HOME is pointed into a temp
 * directory, so the update folder under Library/Application Support is made there. RecordingScope
 * records the runner's calls, so their count and command fields can be checked.
 */
#include "update/relaunch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/locations.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "update/relaunch_script.h"

// A bundle in an Applications folder is updated where it stands. One in Downloads, or an empty
// path, falls back to VorkantaVux.app on the Desktop under HOME.
TEST(Relaunch, UpdateTarget) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp / "home");
  std::string install = tmp / "home/Desktop/VorkantaVux.app";
  putFile(tmp / "Applications/VorkantaVux.app/Contents/Resources/app/VERSION", "1.5.11");
  putFile(tmp / "Downloads/VorkantaVux.app/Contents/Resources/app/VERSION", "1.5.11");

  EXPECT_EQ(updateTarget(tmp / "Applications/VorkantaVux.app"), tmp / "Applications/VorkantaVux.app");
  EXPECT_EQ(updateTarget(tmp / "Downloads/VorkantaVux.app"), install);
  EXPECT_EQ(updateTarget(""), install);
  // The test runs from no bundle at all.
  EXPECT_EQ(runningUpdateTarget(), install);
}

TEST(Relaunch, WritesTheScriptAndStartsItDetached) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp / "home");
  std::string update = tmp / "home/Library/Application Support/Vorkanta Vux/update";
  std::string target = tmp / "new folder/VorkantaVux.app";
  RecordingScope rec;

  ASSERT_TRUE(startRelaunchScript(update + "/extract/VorkantaVux.app", target));

  std::string script = update + "/relaunch.sh";
  // The stage is a sibling of extract inside the update folder. The alternate sits next to the
  // target with the -new suffix.
  EXPECT_EQ(slurp(script), relaunchScript({
                               .stage = update + "/VorkantaVux.app",
                               .dest = target,
                               .newBundle = update + "/extract/VorkantaVux.app",
                               .alt = tmp / "new folder/VorkantaVux-new.app",
                           }));
  struct stat st;
  ASSERT_EQ(::stat(script.c_str(), &st), 0);
  // The umask can only be read by setting it, so it is set to 0 and restored at once. The script's
  // expected mode is 0755 minus that mask.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0755u & ~mask);
  ASSERT_EQ(rec.runner.calls().size(), 1u);
  const RecordedCall& call = rec.runner.calls()[0];
  EXPECT_EQ(call.way, "start");
  EXPECT_EQ(call.command.program, "/bin/bash");
  EXPECT_EQ(call.command.args, std::vector<std::string>{script});
  // newSession puts bash in its own session, apart from the launcher that the script ends.
  EXPECT_TRUE(call.command.newSession);
  EXPECT_EQ(call.command.outputFd, -1);  // null device
  EXPECT_FALSE(call.command.env);        // the launcher's own environment
}

// Both failure paths share one RecordingScope, so the final count of one shows the blocked case
// stopped before any program was started.
TEST(Relaunch, InstallFailures) {
  TempDir tmp;
  RecordingScope rec;
  {
    // bash cannot be started: the runner's text, after the fixed words.
    ScopedEnv home("HOME", tmp / "home");
    rec.runner.answer({.cannotStart = true});
    auto installed = installUpdate(tmp / "new/VorkantaVux.app");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message,
              "δεν μπόρεσε να εγκατασταθεί η νέα έκδοση:\n"
              "/bin/bash: cannot start: No such file or directory");
  }
  {
    // The update directory's place is taken by a file.
    putFile(tmp / "blocked/Library/Application Support/Vorkanta Vux/update", "a file");
    // A file where the update folder should be makes creating it fail. The message then holds the
    // fixed prefix and the mkdir error.
    ScopedEnv home("HOME", tmp / "blocked");
    auto installed = installUpdate(tmp / "new/VorkantaVux.app");
    ASSERT_FALSE(installed);
    EXPECT_TRUE(installed.error().message.starts_with("δεν μπόρεσε να εγκατασταθεί η νέα έκδοση:\nmkdir "))
        << installed.error().message;
  }
  EXPECT_EQ(rec.runner.calls().size(), 1u);  // the second never got as far as bash
}
