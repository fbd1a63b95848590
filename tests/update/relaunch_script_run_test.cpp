// The Linux relaunch script run for real by bash. Its first line ends every
// process named VorkantaVux that it may signal, so this test takes the
// "launchers" lock.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/launcher.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "update/relaunch_script.h"

namespace fs = std::filesystem;

namespace {

// Started by the script: records the path it was started by.
constexpr const char* kRecordingExe = "#!/bin/sh\nprintf '%s\\n' \"$0\" >> \"$VUX_TEST_MARKER\"\n";

void makeBundle(const std::string& bundle, const std::string& version, int exeMode = 0755) {
  putFile(bundle + "/Contents/MacOS/VorkantaVux", kRecordingExe, exeMode);
  putFile(bundle + "/Contents/Resources/app/VERSION", version + "\n");
}

struct Layout {
  explicit Layout(const std::string& root, const std::string& awkward)
      : parent(root + "/Apps " + awkward),
        update(root + "/upd " + awkward),
        marker(root + "/marker/started") {
    paths = {
        .stage = update + "/VorkantaVux.app",
        .dest = parent + "/VorkantaVux.app",
        .newBundle = update + "/extract/pkg/VorkantaVux.app",
        .alt = parent + "/VorkantaVux-new.app",
    };
    makeBundle(paths.dest, "1.5.11");
    makeBundle(paths.newBundle, "1.5.12");
    fs::create_directories(root + "/marker");
    ::chmod((root + "/marker").c_str(), 0777);
  }
  std::string script() const { return update + "/relaunch.sh"; }
  std::string parent, update, marker;
  RelaunchPaths paths;
};

int runScript(const Layout& layout, bool unprivileged = false) {
  putFile(layout.script(), linuxRelaunchScript(layout.paths), 0755);
  ScopedEnv marker("VUX_TEST_MARKER", layout.marker);
  auto bash = [&] {
    ::execl("/bin/bash", "bash", layout.script().c_str(), nullptr);
    return 127;
  };
  if (unprivileged) return runUnprivileged(bash);
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(bash());
  return waitExit(pid, 60);
}

// What the started launcher recorded, once it has written its line.
std::string started(const Layout& layout) {
  eventually(10, [&] { return slurp(layout.marker).ends_with('\n'); });
  return slurp(layout.marker);
}

std::string version(const std::string& bundle) {
  return slurp(bundle + "/Contents/Resources/app/VERSION");
}

}  // namespace

TEST(RelaunchScriptRun, ReplacesTheTargetWhateverItsPathHolds) {
  TempDir tmp;
  Layout layout(tmp.path(), "\"q\" $HOME `touch pwned` \\n 'x' Ελληνικά");
  // Leftovers of an earlier run go first.
  putFile(layout.paths.stage + "/junk", "old stage");
  putFile(layout.paths.alt + "/junk", "old alt");

  EXPECT_EQ(runScript(layout), 0);
  EXPECT_EQ(started(layout), layout.paths.dest + "/Contents/MacOS/VorkantaVux\n");
  EXPECT_EQ(version(layout.paths.dest), "1.5.12\n");
  EXPECT_FALSE(fs::exists(layout.paths.stage));
  EXPECT_FALSE(fs::exists(layout.paths.alt));
  EXPECT_FALSE(fs::exists(layout.paths.dest + "/junk"));
  EXPECT_EQ(version(layout.paths.newBundle), "1.5.12\n");  // copied, not moved
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(layout.update + "/pwned"));
}

TEST(RelaunchScriptRun, StageWithoutExecutableLeavesTheOldBundle) {
  TempDir tmp;
  Layout layout(tmp.path(), "plain");
  putFile(layout.paths.newBundle + "/Contents/MacOS/VorkantaVux", kRecordingExe, 0644);

  EXPECT_EQ(runScript(layout), 1);
  EXPECT_EQ(version(layout.paths.dest), "1.5.11\n");
  EXPECT_FALSE(fs::exists(layout.paths.alt));
  ::sleep(1);  // nothing was started, not even late
  EXPECT_EQ(slurp(layout.marker), "<missing>");
}

TEST(RelaunchScriptRun, MissingNewBundleLeavesTheOldBundle) {
  TempDir tmp;
  Layout layout(tmp.path(), "plain");
  fs::remove_all(layout.paths.newBundle);

  EXPECT_EQ(runScript(layout), 1);
  EXPECT_EQ(version(layout.paths.dest), "1.5.11\n");
  EXPECT_EQ(slurp(layout.marker), "<missing>");
}

TEST(RelaunchScriptRun, TargetThatCannotBeReplacedGivesTheAlternate) {
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  Layout layout(tmp.path(), "x y");
  // A folder inside the old bundle whose file cannot be deleted: the
  // target's removal stops half-way and leaves it standing.
  putFile(layout.paths.dest + "/Contents/Resources/kept/file", "stays");
  if (::geteuid() == 0) {
    for (const std::string& dir : {layout.parent, layout.update}) {
      for (const auto& e : fs::recursive_directory_iterator(dir)) ::lchown(e.path().c_str(), 65534, 65534);
      ::lchown(dir.c_str(), 65534, 65534);
    }
  }
  ::chmod((layout.paths.dest + "/Contents/Resources/kept").c_str(), 0555);

  EXPECT_EQ(runScript(layout, /*unprivileged=*/true), 0);
  EXPECT_EQ(started(layout), layout.paths.alt + "/Contents/MacOS/VorkantaVux\n");
  EXPECT_EQ(version(layout.paths.alt), "1.5.12\n");
  EXPECT_EQ(slurp(layout.paths.dest + "/Contents/Resources/kept/file"), "stays");
  EXPECT_FALSE(fs::exists(layout.paths.dest + "/VorkantaVux.app"));  // not nested inside
  EXPECT_FALSE(fs::exists(layout.paths.stage));
}
