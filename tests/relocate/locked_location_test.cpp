/*
 * Tests the checks on where a bundle sits: isLockedLocation on path markers and on real write
 * permissions, dirWritable, and samePath. makeBundle builds a writable bundle skeleton with an
 * empty web application directory. Afterwards the tests check that this directory is still empty,
 * so probes must leave no files behind. Permission cases run through runUnprivileged, since root
 * may write whatever the mode bits say. samePath is tested from inside the temporary folder so
 * that relative paths resolve there.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "relocate/locked_location.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

// A bundle with a web application directory, all writable.
std::string makeBundle(const std::string& path) {
  // The app directory is what the write probe tries first, so it exists by default and cases
  // remove it when needed.
  fs::create_directories(path + "/Contents/Resources/app");
  fs::create_directories(path + "/Contents/MacOS");
  putFile(path + "/Contents/MacOS/VorkantaVux", "#!/bin/sh\n", 0755);
  return path;
}

bool isEmptyDir(const std::string& dir) { return fs::is_empty(dir); }

}  // namespace

TEST(LockedLocation, Markers) {
  TempDir tmp;
  struct Case {
    const char* where;
    bool locked;
  } cases[] = {
      {"Downloads/VorkantaVux.app", true},
      {"DOWNLOADS/VorkantaVux.app", true},
      {"dOwNlOaDs/a/b/VorkantaVux 2.app", true},
      {"MyDownloads/VorkantaVux.app", false},
      {"Downloads.old/VorkantaVux.app", false},
      {"Desktop/VorkantaVux-Mac/VorkantaVux.app", true},
      {"Desktop/vorkantavux-MAC/VorkantaVux.app", true},
      {"Desktop/VorkantaVux-Mac.zip.d/VorkantaVux.app", false},
      {".Trash/VorkantaVux.app", true},
      {"private/var/folders/xy/T/AppTranslocation/4F1A/d/VorkantaVux.app", true},
      {"x/Downloads\\VorkantaVux.app", true},  // a backslash counts as a slash
      {"Desktop/VorkantaVux.app", false},
  };
  for (const Case& c : cases) {
    std::string bundle = makeBundle(tmp / c.where);
    // Markers match whole components, ignoring case: a Downloads folder anywhere above, a parent
    // named VorkantaVux-Mac, .Trash or AppTranslocation; near names such as MyDownloads or
    // Downloads.old do not count.
    EXPECT_EQ(isLockedLocation(bundle), c.locked) << c.where;
    EXPECT_TRUE(isEmptyDir(bundle + "/Contents/Resources/app")) << "probe left in " << c.where;
  }
}

// Which directory the probe tries, with permissions really denied: the web
// application directory when there is one, else the bundle itself.
TEST(LockedLocation, ProbeOfUnwritablePlaces) {
  // The folders on the way are opened to others, so the unprivileged process can reach each bundle
  // and only the per-case modes decide the result.
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  struct Case {
    const char* name;
    bool withApp;
    mode_t appMode;
    mode_t bundleMode;
    bool locked;
  } cases[] = {
      {"A.app", true, 0555, 0777, true},
      {"B.app", true, 0777, 0555, false},
      {"C.app", false, 0, 0555, true},
      {"D.app", false, 0, 0777, false},
  };
  for (const Case& c : cases) {
    std::string bundle = makeBundle(tmp / c.name);
    ::chmod((bundle + "/Contents").c_str(), 0755);
    ::chmod((bundle + "/Contents/Resources").c_str(), 0755);
    if (c.withApp) ::chmod((bundle + "/Contents/Resources/app").c_str(), c.appMode);
    else fs::remove_all(bundle + "/Contents/Resources/app");
    ::chmod(bundle.c_str(), c.bundleMode);
    // With a web application directory only its mode matters (B.app has a read-only bundle yet is
    // not locked); without one, the bundle directory is probed.
    EXPECT_EQ(runUnprivileged([&] { return isLockedLocation(bundle) ? 1 : 0; }), c.locked ? 1 : 0)
        << c.name;
  }
}

TEST(LockedLocation, DirWritable) {
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  fs::create_directories(tmp / "open");
  ::chmod((tmp / "open").c_str(), 0777);
  fs::create_directories(tmp / "closed");
  ::chmod((tmp / "closed").c_str(), 0555);
  putFile(tmp / "file", "x");

  // The check must leave no probe file behind, and is false for a missing path, a regular file or
  // an empty string.
  EXPECT_TRUE(dirWritable(tmp / "open"));
  EXPECT_TRUE(isEmptyDir(tmp / "open"));
  EXPECT_FALSE(dirWritable(tmp / "missing"));
  EXPECT_FALSE(dirWritable(tmp / "file"));
  EXPECT_FALSE(dirWritable(""));
  // As nobody: the open folder proves the denial comes from "closed" itself.
  EXPECT_EQ(runUnprivileged([&] {
              // The result 1 means "open" is writable and "closed" is not; 3 would show the mode
              // was not enforced, 0 that the process could not reach either folder.
              return (dirWritable(tmp / "open") ? 1 : 0) | (dirWritable(tmp / "closed") ? 2 : 0);
            }),
            1);
  EXPECT_TRUE(isEmptyDir(tmp / "open"));
}

TEST(LockedLocation, SamePath) {
  TempDir tmp;
  fs::create_directories(tmp / "real/VorkantaVux.app");
  fs::create_symlink(tmp / "real", tmp / "link");
  char cwd[PATH_MAX];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  // Relative paths resolve against the current directory, and an empty path means that directory,
  // as the fifth case expects.
  ASSERT_EQ(::chdir(tmp.path().c_str()), 0);

  struct Case {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {tmp / "real/VorkantaVux.app", tmp / "real/./x/../VorkantaVux.app/", true},
      {tmp / "link/VorkantaVux.app", tmp / "real/VorkantaVux.app", true},
      // The link resolves, the other spelling does not exist: compared as it stands.
      {tmp / "link/VorkantaVux.app", tmp / "real/VORKANTAVUX.APP", true},
      {"real/VorkantaVux.app", tmp / "real/VorkantaVux.app", true},
      {"", tmp.path(), true},
      {tmp / "Home/Desktop/VorkantaVux.app", tmp / "home/DESKTOP/vorkantavux.APP", true},
      {tmp / "Χρήστης/Desktop/VorkantaVux.app", tmp / "ΧΡΉΣΤΗΣ/desktop/VorkantaVux.app", true},
      {tmp / "Χρήστης/Desktop/VorkantaVux.app", tmp / "Χρηστης/Desktop/VorkantaVux.app", false},
      {tmp / "real/VorkantaVux.app", tmp / "real/VorkantaVux 2.app", false},
      // Cleaned as text before links resolve: link/.. is the temporary folder.
      {tmp / "real", tmp / "link/..", false},
  };
  for (const Case& c : cases) {
    // Names compare by simple case folding, including Greek final sigma, but accents are kept, so
    // Χρήστης and Χρηστης differ.
    EXPECT_EQ(samePath(c.a, c.b), c.same) << "'" << c.a << "' vs '" << c.b << "'";
  }
  // Restores the working directory so later tests in the process are not run from the temporary
  // folder.
  ASSERT_EQ(::chdir(cwd), 0);
}
