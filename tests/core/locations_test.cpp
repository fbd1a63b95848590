/*
 * Tests the launcher's locations: the resource root derived from an executable directory named
 * exactly MacOS, the web-application paths under that root, the upward search for the enclosing
 * .app bundle, and the per-user data, log and update paths built from HOME. When HOME is empty or
 * unset, TMPDIR and then /tmp take its place for some of these paths.
 */
#include "core/locations.h"

#include <gtest/gtest.h>

#include "core/files.h"
#include "core/path.h"
#include "support/temp_dir.h"

TEST(Locations, NormalBundleLayout) {
  TempDir tmp;
  std::string bundle = tmp / "Applications/VorkantaVux.app";
  std::string exe = bundle + "/Contents/MacOS/VorkantaVux";
  putFile(exe, "", 0755);
  std::string dir = parentPath(exe);
  EXPECT_EQ(dir, bundle + "/Contents/MacOS");
  // The executable's directory ends in Contents/MacOS, so the root becomes the sibling
  // Contents/Resources.
  std::string root = resolveRoot(dir);
  EXPECT_EQ(root, bundle + "/Contents/Resources");
  EXPECT_EQ(webAppDir(root), bundle + "/Contents/Resources/app");
  EXPECT_EQ(documentRoot(webAppDir(root)), bundle + "/Contents/Resources/app/public");
  EXPECT_EQ(routerScript(webAppDir(root)), bundle + "/Contents/Resources/app/public/router.php");
  EXPECT_EQ(bundlePath(exe), bundle);
}

// Only an exact, case-sensitive last element MacOS (a trailing slash allowed) switches to
// Resources; macos, or MacOS with a trailing space, is returned unchanged.
TEST(Locations, ResolveRootNeedsExactlyMacOS) {
  EXPECT_EQ(resolveRoot("/A.app/Contents/MacOS"), "/A.app/Contents/Resources");
  EXPECT_EQ(resolveRoot("/A.app/Contents/MacOS/"), "/A.app/Contents/Resources");
  EXPECT_EQ(resolveRoot("/A.app/Contents/macos"), "/A.app/Contents/macos");
  EXPECT_EQ(resolveRoot("/A.app/Contents/MacOS "), "/A.app/Contents/MacOS ");
  EXPECT_EQ(resolveRoot("/opt/vux"), "/opt/vux");
  EXPECT_EQ(resolveRoot("."), ".");
}

TEST(Locations, BundlePathCases) {
  TempDir tmp;
  // Upper-case suffix found, case kept; Other.app without the executable skipped.
  putFile(tmp / "Outer.APP/Contents/MacOS/VorkantaVux", "", 0755);
  putFile(tmp / "Outer.APP/Other.app/Contents/MacOS/Elsewhere", "", 0755);
  // Other.app holds only a differently named executable, so the search passes over it and returns
  // Outer.APP, matching its suffix in any case and keeping its spelling.
  EXPECT_EQ(bundlePath(tmp / "Outer.APP/Other.app/Contents/MacOS/VorkantaVux"), tmp / "Outer.APP");

  // The path itself is never a candidate.
  EXPECT_EQ(bundlePath(tmp / "Outer.APP"), "");

  // Eighth ancestor found, ninth not.
  putFile(tmp / "Deep.app/Contents/MacOS/VorkantaVux", "", 0755);
  // From x, the ancestors are 7, 6, 5, 4, 3, 2, 1 and then Deep.app, which is the eighth and is
  // found; one more level makes it the ninth, past the limit.
  EXPECT_EQ(bundlePath(tmp / "Deep.app/1/2/3/4/5/6/7/x"), tmp / "Deep.app");
  EXPECT_EQ(bundlePath(tmp / "Deep.app/1/2/3/4/5/6/7/8/x"), "");

  // Relative paths stop at ".".
  EXPECT_EQ(bundlePath("MacOS/VorkantaVux"), "");
  EXPECT_EQ(bundlePath("/"), "");
}

TEST(Locations, HomeBaseRule) {
  struct Case {
    std::optional<std::string> home, tmpdir;
    std::string data, install, updateLog, update;
  } cases[] = {
      {"/Users/eleni", "/var/folders/xy/T/",
       "/Users/eleni/Library/Application Support/Vorkanta Vux/data",
       "/Users/eleni/Desktop/VorkantaVux.app",
       "/Users/eleni/Library/Application Support/Vorkanta Vux/vux-update.log",
       "/Users/eleni/Library/Application Support/Vorkanta Vux/update"},
      {"", "/var/folders/xy/T/", "/var/folders/xy/T/Library/Application Support/Vorkanta Vux/data",
       "/var/folders/xy/T/Desktop/VorkantaVux.app",
       "Library/Application Support/Vorkanta Vux/vux-update.log",
       "Library/Application Support/Vorkanta Vux/update"},
      {std::nullopt, "", "/tmp/Library/Application Support/Vorkanta Vux/data",
       "/tmp/Desktop/VorkantaVux.app", "Library/Application Support/Vorkanta Vux/vux-update.log",
       "Library/Application Support/Vorkanta Vux/update"},
  };
  for (const Case& c : cases) {
    ScopedEnv home("HOME", c.home);
    ScopedEnv tmp("TMPDIR", c.tmpdir);
    // With HOME empty, data and install use TMPDIR while the update log and update folder stay
    // relative; with HOME unset and TMPDIR empty, /tmp is used.
    EXPECT_EQ(appDataDir(), c.data);
    EXPECT_EQ(homeInstall(), c.install);
    EXPECT_EQ(updateLogPath(), c.updateLog);
    EXPECT_EQ(updateDir(), c.update);
    EXPECT_EQ(serverLogPath(), parentPath(c.data) + "/vux.log");
    EXPECT_EQ(machineIdPath(), parentPath(c.data) + "/machine.id");
    EXPECT_EQ(exitFlagPath(), c.data + "/exit.flag");
  }
}

TEST(Locations, ComputedAtCallTimeAndNeverCreated) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp.path());
  // Paths are recomputed from HOME on each call, so a nested override changes them and its end
  // restores them; asking never creates the folder.
  EXPECT_EQ(appDataDir(), appDataDir());
  EXPECT_FALSE(pathExists(appDataDir()));
  {
    ScopedEnv other("HOME", tmp / "other");
    EXPECT_EQ(appDataDir(), tmp / "other/Library/Application Support/Vorkanta Vux/data");
  }
  EXPECT_EQ(appDataDir(), tmp / "Library/Application Support/Vorkanta Vux/data");
}
