/*
 * Unit tests for relocating a bundle. copyAppFresh copies a bundle to its install location through
 * a ".new" staging folder. relocateIfNeeded decides from the bundle's path whether to copy; when
 * it does, it starts the copy and ends the process through a callback. relocateStep adds the
 * VUX_SKIP_RELOCATE switch and logs failures. StartRecorder and DittoRunner replace the command
 * runner, and recordEnd stores the would-be exit status in endedWith, which each test resets to -1
 * so that "not ended" is visible. Cases that need a real permission denial go through
 * runUnprivileged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "core/locations.h"
#include "platform/tools.h"
#include "relocate/locked_location.h"
#include "relocate/relocate.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

// The exact error message expected for a bundle without its launcher at the fixed path; the
// relocate log test matches it as well.
const char* kInvalid = "το πακέτο δεν είναι έγκυρη εφαρμογή";

// A small bundle: the launcher, a web application marked with `version`, and
// a relative link inside, all of which a whole copy keeps.
std::string makeBundle(const std::string& path, const std::string& version = "2.0.0") {
  putFile(path + "/Contents/MacOS/VorkantaVux", "#!/bin/sh\nexit 0\n", 0755);
  putFile(path + "/Contents/Resources/app/public/index.php", "<?php echo 1;\n");
  putFile(path + "/Contents/Resources/app/VERSION", version + "\n");
  // A relative directory link. A copy that followed or rewrote links would fail the symlink checks
  // on the copy.
  fs::create_directory_symlink("app", path + "/Contents/Resources/current");
  return path;
}

std::string launcherOf(const std::string& bundle) { return bundle + "/Contents/MacOS/VorkantaVux"; }
std::string versionOf(const std::string& bundle) {
  return slurp(bundle + "/Contents/Resources/app/VERSION");
}

// Copies for real, records what would be started instead of starting it.
struct StartRecorder : RealCommandRunner {
  // Every start request in order, failed ones included.
  std::vector<Command> started;
  bool failStart = false;
  // Returns a fixed fake pid instead of starting anything. With failStart set, the start fails
  // with a message naming the program, which OpenFailureIsTheError expects word for word.
  Result<pid_t> start(const Command& cmd) override {
    started.push_back(cmd);
    if (failStart) return fail("cannot start " + cmd.program);
    return 4242;
  }
};

// Records the macOS tools and does what ditto would, so the sequence after
// the copy runs on real folders.
struct DittoRunner : RecordingRunner {
  Result<> run(const Command& cmd) override {
    auto result = RecordingRunner::run(cmd);
    // Only a successful two-argument ditto call copies, so a canned failing answer leaves the disk
    // untouched, as FailedDittoIsTheError needs.
    if (result && cmd.program == "/usr/bin/ditto" && cmd.args.size() == 2) {
      fs::create_directories(cmd.args[1]);
      // copy_symlinks keeps links as links, and overwrite_existing lets the copy land on files
      // that already exist.
      fs::copy(cmd.args[0], cmd.args[1],
               fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                   fs::copy_options::overwrite_existing);
    }
    return result;
  }
};

// A global, so that recordEnd, a plain function pointer, can report back to the test; -1 means the
// end callback was never called.
int endedWith = -1;
void recordEnd(int status) { endedWith = status; }

}  // namespace

TEST(CopyAppFresh, CopiesWholeIntoMissingParent) {
  TempDir tmp;
  std::string source = makeBundle(tmp / "Downloads/VorkantaVux 2.app");
  std::string dest = tmp / "home/Desktop/VorkantaVux.app";

  // Neither home nor Desktop exists yet, so the parent must be created. The " 2" in the source's
  // name does not carry over to dest.
  ASSERT_TRUE(copyAppFresh(source, dest)) << "copy failed";
  EXPECT_EQ(versionOf(dest), "2.0.0\n");
  // The launcher's owner execute bit must survive the copy.
  EXPECT_EQ(fs::status(launcherOf(dest)).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_TRUE(fs::is_symlink(dest + "/Contents/Resources/current"));
  EXPECT_EQ(fs::read_symlink(dest + "/Contents/Resources/current"), "app");
  EXPECT_FALSE(fs::exists(dest + ".new"));
  EXPECT_EQ(versionOf(source), "2.0.0\n");
}

TEST(CopyAppFresh, ReplacesOlderCopyAndStaleStagingWhole) {
  TempDir tmp;
  std::string source = makeBundle(tmp / "Downloads/VorkantaVux.app", "2.0.0");
  std::string dest = makeBundle(tmp / "Desktop/VorkantaVux.app", "1.0.0");
  // A file only the old copy has, plus a half-written staging folder left by an interrupted run.
  // Neither may survive, so the old copy is replaced whole, not merged.
  putFile(dest + "/Contents/Resources/app/old-only.php", "old");
  putFile(dest + ".new/Contents/Resources/app/crashed-run.php", "half");

  ASSERT_TRUE(copyAppFresh(source, dest));
  EXPECT_EQ(versionOf(dest), "2.0.0\n");
  EXPECT_FALSE(fs::exists(dest + "/Contents/Resources/app/old-only.php"));
  EXPECT_FALSE(fs::exists(dest + "/Contents/Resources/app/crashed-run.php"));
  EXPECT_FALSE(fs::exists(dest + ".new"));
}

TEST(CopyAppFresh, FailuresLeaveOldCopyAndNoStaging) {
  struct Case {
    const char* name;
    std::function<std::string(const TempDir&)> source;  // makes it, returns its path
    std::string destUnder;                              // relative to the temp folder
    std::string error;                                  // whole text, or a prefix ending in "*"
  } cases[] = {
      {"no launcher in the source",
       [](const TempDir& t) {
         std::string s = makeBundle(t / "Downloads/VorkantaVux.app");
         fs::remove(launcherOf(s));
         return s;
       },
       "Desktop/VorkantaVux.app", kInvalid},
      {"launcher under another name",
       [](const TempDir& t) {
         std::string s = makeBundle(t / "Downloads/VorkantaVux.app");
         fs::rename(launcherOf(s), s + "/Contents/MacOS/Other");
         return s;
       },
       "Desktop/VorkantaVux.app", kInvalid},
      {"source missing", [](const TempDir& t) { return t / "Downloads/Gone.app"; },
       "Desktop/VorkantaVux.app", "/bin/cp: exit status 1"},
      {"parent not creatable",
       [](const TempDir& t) {
         // A plain file named Blocked makes creating the parent Blocked/ fail. Its presence also
         // tells the loop below not to plant an old copy there.
         putFile(t / "Blocked", "a file where a folder should be");
         return makeBundle(t / "Downloads/VorkantaVux.app");
       },
       "Blocked/VorkantaVux.app", "mkdir *"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    std::string source = c.source(tmp);
    std::string dest = tmp / c.destUnder;
    // hadOld is false only in the Blocked case, since no old copy can be built under a file.
    bool hadOld = !fs::exists(tmp / "Blocked");
    if (hadOld) makeBundle(dest, "1.0.0");

    auto copied = copyAppFresh(source, dest);
    ASSERT_FALSE(copied) << c.name;
    // An expected text ending in "*" is a prefix: "mkdir *" accepts any message starting with
    // "mkdir ", whatever path and system error follow.
    if (c.error.ends_with("*")) {
      EXPECT_TRUE(copied.error().message.starts_with(c.error.substr(0, c.error.size() - 1)))
          << c.name << ": " << copied.error().message;
    } else {
      EXPECT_EQ(copied.error().message, c.error) << c.name;
    }
    // Every failure, even one before any copying, must leave no staging folder and keep the old
    // copy at 1.0.0.
    EXPECT_FALSE(fs::exists(dest + ".new")) << c.name;
    if (hadOld) {
      EXPECT_EQ(versionOf(dest), "1.0.0\n") << c.name;
    }
  }
}

// An old copy that cannot be removed whole makes the rename fail; the
// staging copy is then copied over what is left of it. Only a real denial
// makes removal fail, hence nobody.
TEST(CopyAppFresh, FallbackCopyWhenOldCopyWillNotGo) {
  struct Case {
    const char* name;
    bool sourceTouchesStuck;  // the merge must write into the undeletable part
    bool succeeds;
  } cases[] = {
      {"merge succeeds", false, true},
      {"merge fails too", true, false},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    ::chmod(tmp.path().c_str(), 0755);
    std::string source = makeBundle(tmp / "Downloads/VorkantaVux.app");
    // With stuck/file in the source, the merge has to overwrite a file inside the 0555 folder and
    // fails. Without it, the merge writes only outside stuck.
    if (c.sourceTouchesStuck) putFile(source + "/stuck/file", "new");
    fs::create_directories(tmp / "Desktop");
    ::chmod((tmp / "Desktop").c_str(), 0777);
    // The old copy is nobody's own, as a copy made by the same user would be.
    std::string dest = tmp / "Desktop/VorkantaVux.app";
    putFile(dest + "/old.txt", "old");
    // stuck/file is 0444 and stuck becomes 0555 below, so the file cannot be removed and stuck
    // cannot go either. old.txt sits in a writable folder and can be deleted.
    putFile(dest + "/stuck/file", "old", 0444);
    for (const std::string& p : {dest, dest + "/old.txt", dest + "/stuck", dest + "/stuck/file"}) {
      // Only root can hand the files to another owner; otherwise they keep the current user.
      if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(p.c_str(), 65534, 65534), 0) << p;
      }
    }
    ::chmod((dest + "/stuck").c_str(), 0555);

    // Outcome 0 means copied, 1 means it failed with the rename error naming the staging and
    // install paths, and 2 means any other error, which neither case accepts.
    int outcome = runUnprivileged([&] {
      auto copied = copyAppFresh(source, dest);
      if (copied) return 0;
      return copied.error().message.starts_with("rename " + dest + ".new " + dest + ": ") ? 1 : 2;
    });
    EXPECT_EQ(outcome, c.succeeds ? 0 : 1) << c.name;
    EXPECT_FALSE(fs::exists(dest + ".new")) << c.name;
    // old.txt is gone in both cases, so removal of the old copy went as far as it could before the
    // rename was tried.
    EXPECT_FALSE(fs::exists(dest + "/old.txt")) << c.name;
    // stuck/file keeps "old" even after a successful merge, because that source has no stuck
    // folder to copy over it.
    EXPECT_EQ(slurp(dest + "/stuck/file"), "old") << c.name;
    if (c.succeeds) {
      EXPECT_EQ(versionOf(dest), "2.0.0\n");
      EXPECT_TRUE(fs::exists(launcherOf(dest)));
    }
  }
}

TEST(MacBackend, CopyAndOpenCommands) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp / "home");
  std::string source = makeBundle(tmp / "home/Downloads/VorkantaVux.app");
  std::string dest = tmp / "home/Desktop/VorkantaVux.app";
  DittoRunner runner;
  ScopedCommandRunner scope(runner);
  MacTools mac;
  endedWith = -1;

  // The bundle lies under home/Downloads, so relocation runs and the end callback receives 0.
  ASSERT_TRUE(relocateIfNeeded(launcherOf(source), mac, recordEnd));
  EXPECT_EQ(endedWith, 0);
  auto& calls = runner.calls();
  // Exactly three commands in this order: copy with ditto, clear extended attributes with xattr
  // -cr, start with open.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].way, "run");
  EXPECT_EQ(calls[0].command.program, "/usr/bin/ditto");
  // ditto writes to the staging folder while xattr already runs on dest, so the staging folder is
  // renamed into place between these two calls.
  EXPECT_EQ(calls[0].command.args, (Args{source, dest + ".new"}));
  EXPECT_EQ(calls[1].way, "run");
  EXPECT_EQ(calls[1].command.program, "/usr/bin/xattr");
  EXPECT_EQ(calls[1].command.args, (Args{"-cr", dest}));
  EXPECT_EQ(calls[2].way, "start");
  EXPECT_EQ(calls[2].command.program, "/usr/bin/open");
  EXPECT_EQ(calls[2].command.args, (Args{dest}));
  EXPECT_EQ(versionOf(dest), "2.0.0\n");
  EXPECT_FALSE(fs::exists(dest + ".new"));
}

TEST(MacBackend, FailedDittoIsTheError) {
  TempDir tmp;
  std::string source = makeBundle(tmp / "Downloads/VorkantaVux.app");
  std::string dest = tmp / "Desktop/VorkantaVux.app";
  DittoRunner runner;
  ScopedCommandRunner scope(runner);
  // The first command answers with exit status 1. The returned error names only the program and
  // status, not its output text.
  runner.answer({.text = "ditto: No space left on device", .exitStatus = 1});
  MacTools mac;

  auto copied = copyAppFresh(source, dest, mac);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().message, "/usr/bin/ditto: exit status 1");
  EXPECT_EQ(runner.calls().size(), 1u);  // no xattr, no second copy
  EXPECT_FALSE(fs::exists(dest + ".new"));
  // Nothing existed at dest before, and the failed copy creates nothing there.
  EXPECT_FALSE(fs::exists(dest));
}

TEST(RelocateIfNeeded, WhereTheBundleIs) {
  struct Case {
    std::string home;    // relative to the temp folder
    std::string bundle;  // relative to the temp folder
    bool relocates;
  } cases[] = {
      {"home", "home/Downloads/VorkantaVux.app", true},
      {"home", "home/Downloads/VorkantaVux 2.app", true},
      {"home", "home/Desktop/VorkantaVux-Mac/VorkantaVux.app", true},
      {"home", "home/.Trash/VorkantaVux.app", true},
      {"home", "home/MyDownloads/VorkantaVux.app", false},
      {"home", "home/Desktop/VorkantaVux.app", false},
      // Locked by its path, but it is the home install location spelled in
      // other letter case: it runs in place.
      {"Downloads/Χρήστης", "downloads/χρήστης/DESKTOP/vorkantavux.app", false},
      {"Downloads/Χρήστης", "DOWNLOADS/ΧΡΉΣΤΗΣ/Desktop/VorkantaVux.APP", false},
      // Same letters but for one accent: another place.
      {"Downloads/Χρήστης", "downloads/χρηστης/Desktop/VorkantaVux.app", true},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    ScopedEnv home("HOME", tmp / c.home);
    std::string bundle = makeBundle(tmp / c.bundle, "2.0.0");
    // The install location always lies at the HOME value's Desktop, independent of where the
    // bundle is.
    std::string installed = tmp / c.home + "/Desktop/VorkantaVux.app";
    // installed already exists only when the bundle is that very folder. Otherwise an old 1.0.0
    // copy with an extra file is planted, to show that relocation replaces it whole and that no
    // relocation leaves it alone.
    bool hadOld = !fs::exists(installed);
    if (hadOld) {
      makeBundle(installed, "1.0.0");
      putFile(installed + "/Contents/Resources/app/old-only.php", "old");
    }
    StartRecorder runner;
    ScopedCommandRunner scope(runner);
    endedWith = -1;

    // relocateIfNeeded succeeds in every case; whether it relocated shows only in endedWith and
    // the recorded starts.
    ASSERT_TRUE(relocateIfNeeded(launcherOf(bundle), tools(), recordEnd)) << c.bundle;
    if (c.relocates) {
      EXPECT_EQ(endedWith, 0) << c.bundle;
      EXPECT_EQ(versionOf(installed), "2.0.0\n") << c.bundle;
      EXPECT_FALSE(fs::exists(installed + "/Contents/Resources/app/old-only.php")) << c.bundle;
      ASSERT_EQ(runner.started.size(), 1u) << c.bundle;
      // The copy's launcher is started directly, with no arguments and in a new session, and the
      // current process is then ended with status 0.
      EXPECT_EQ(runner.started[0].program, launcherOf(installed));
      EXPECT_TRUE(runner.started[0].args.empty());
      EXPECT_TRUE(runner.started[0].newSession);
      EXPECT_EQ(versionOf(bundle), "2.0.0\n") << "the original stays";
    } else {
      EXPECT_EQ(endedWith, -1) << c.bundle;
      EXPECT_TRUE(runner.started.empty()) << c.bundle;
      if (hadOld) {
        EXPECT_EQ(versionOf(installed), "1.0.0\n") << c.bundle;
      }
    }
  }
}

TEST(RelocateIfNeeded, OutsideAnyBundleNothingHappens) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp / "home");
  // A launcher and web folder with no .app/Contents/MacOS layout around them.
  putFile(tmp / "home/Downloads/loose/VorkantaVux", "#!/bin/sh\n", 0755);
  putFile(tmp / "home/Downloads/loose/app/public/index.php", "");
  StartRecorder runner;
  ScopedCommandRunner scope(runner);
  endedWith = -1;
  // Neither a launcher outside any bundle nor an empty path relocates, and both still count as
  // success. The missing Desktop folder shows that not even a parent was created.
  for (const std::string& path : {tmp / "home/Downloads/loose/VorkantaVux", std::string()}) {
    EXPECT_TRUE(relocateIfNeeded(path, tools(), recordEnd));
  }
  EXPECT_EQ(endedWith, -1);
  EXPECT_TRUE(runner.started.empty());
  EXPECT_FALSE(fs::exists(tmp / "home/Desktop"));
}

// A bundle whose web application directory nobody may write to is locked by
// the probe alone; once copied, the home install location is just as
// read-only (the copy keeps modes) and runs in place.
TEST(RelocateIfNeeded, ReadOnlyWebApplicationAsUnprivilegedUser) {
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  // The home folder is made world-writable so that the unprivileged run can create Desktop and the
  // copy inside it.
  std::string homeDir = tmp / "home";
  fs::create_directories(homeDir);
  ::chmod(homeDir.c_str(), 0777);
  ScopedEnv home("HOME", homeDir);
  std::string bundle = makeBundle(tmp / "Volumes/Stick/VorkantaVux.app");
  ::chmod((bundle + "/Contents/Resources/app").c_str(), 0555);
  std::string installed = homeDir + "/Desktop/VorkantaVux.app";

  // Bit 0: the process would end; bits 1 and up: how many starts.
  auto relocateAsNobody = [&](const std::string& b) {
    return runUnprivileged([&] {
      StartRecorder runner;
      ScopedCommandRunner scope(runner);
      endedWith = -1;
      // 100 marks a failed relocateIfNeeded. Otherwise, for example, ended with 0 plus one start
      // gives 1 | 1 << 1 = 3.
      if (!relocateIfNeeded(launcherOf(b), tools(), recordEnd)) return 100;
      return (endedWith == 0 ? 1 : 0) | static_cast<int>(runner.started.size()) << 1;
    });
  };
  // The bundle on the volume relocates: it ends once and starts the copy once.
  EXPECT_EQ(relocateAsNobody(bundle), 1 | 1 << 1);
  EXPECT_EQ(versionOf(installed), "2.0.0\n");

  // The copy keeps mode 0555, so the probe finds the installed copy locked as well. The 0 below
  // shows that the install-location check wins over the probe.
  EXPECT_EQ(runUnprivileged([&] { return isLockedLocation(installed) ? 1 : 0; }), 1);
  EXPECT_EQ(relocateAsNobody(installed), 0);
  EXPECT_FALSE(fs::exists(installed + ".new"));
}

TEST(RelocateIfNeeded, OpenFailureIsTheError) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp / "home");
  std::string bundle = makeBundle(tmp / "home/Downloads/VorkantaVux.app");
  StartRecorder runner;
  runner.failStart = true;
  ScopedCommandRunner scope(runner);
  endedWith = -1;

  auto relocated = relocateIfNeeded(launcherOf(bundle), tools(), recordEnd);
  ASSERT_FALSE(relocated);
  std::string installed = tmp / "home/Desktop/VorkantaVux.app";
  // The start failure's message is returned unchanged. The end callback is not called, so the
  // process would go on from the original bundle.
  EXPECT_EQ(relocated.error().message, "cannot start " + launcherOf(installed));
  EXPECT_EQ(endedWith, -1);
  EXPECT_EQ(versionOf(installed), "2.0.0\n");  // the copy is complete
}

TEST(RelocateStep, OnlyExactlyOneSkips) {
  // Only exactly "1" skips. Unset, "0", "true", "1 " with a trailing blank, empty and "01" all
  // relocate.
  for (std::optional<std::string> value :
       {std::optional<std::string>("1"), std::optional<std::string>(), std::optional<std::string>("0"),
        std::optional<std::string>("true"), std::optional<std::string>("1 "),
        std::optional<std::string>(""), std::optional<std::string>("01")}) {
    TempDir tmp;
    ScopedEnv home("HOME", tmp / "home");
    ScopedEnv skip("VUX_SKIP_RELOCATE", value);
    std::string bundle = makeBundle(tmp / "home/Downloads/VorkantaVux.app");
    StartRecorder runner;
    ScopedCommandRunner scope(runner);
    endedWith = -1;

    relocateStep(launcherOf(bundle), tools(), recordEnd);
    // Comparing an empty optional with "1" gives false, so unset counts as not skipped.
    bool skipped = value == "1";
    std::string shown = value ? "\"" + *value + "\"" : "unset";
    EXPECT_EQ(fs::exists(tmp / "home/Desktop/VorkantaVux.app"), !skipped) << shown;
    EXPECT_EQ(endedWith, skipped ? -1 : 0) << shown;
    EXPECT_EQ(runner.started.size(), skipped ? 0u : 1u) << shown;
  }
}

// The bundle's launcher is a link that leads out of the bundle, so the copy
// holds no launcher: the failure is logged and start-up goes on.
TEST(RelocateStep, FailureIsLoggedAndStartupGoesOn) {
  TempDir tmp;
  std::string homeDir = tmp / "home";
  ScopedEnv home("HOME", homeDir);
  ScopedEnv skip("VUX_SKIP_RELOCATE", std::nullopt);
  std::string bundle = makeBundle(homeDir + "/Downloads/VorkantaVux.app");
  putFile(homeDir + "/Downloads/launcher-outside", "#!/bin/sh\n", 0755);
  fs::remove(launcherOf(bundle));
  // Three levels up from the MacOS folder is Downloads, which lies outside the bundle. In the copy
  // under Desktop, the same relative link points to home/Desktop/launcher-outside, which does not
  // exist.
  fs::create_symlink("../../../launcher-outside", launcherOf(bundle));
  StartRecorder runner;
  ScopedCommandRunner scope(runner);
  endedWith = -1;

  relocateStep(launcherOf(bundle), tools(), recordEnd);
  EXPECT_EQ(endedWith, -1);
  EXPECT_TRUE(runner.started.empty());
  // The failed copy leaves neither a staging folder nor an install folder behind.
  EXPECT_FALSE(fs::exists(homeDir + "/Desktop/VorkantaVux.app.new"));
  EXPECT_FALSE(fs::exists(homeDir + "/Desktop/VorkantaVux.app"));
  std::string log = slurp(homeDir + "/Library/Application Support/Vorkanta Vux/vux-update.log");
  // The log holds exactly one line: a date and time, "relocate: " and the kInvalid message.
  EXPECT_TRUE(std::regex_match(
      log, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} relocate: )" + std::string(kInvalid) + "\n")))
      << log;
}
