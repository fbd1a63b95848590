#include "update/find_app.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace {
void bundle(const std::string& path) { putFile(path + "/Contents/MacOS/VorkantaVux", "", 0755); }
}  // namespace

TEST(FindExtractedApp, WalkOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> bundles;   // relative to the walk's root
    std::vector<std::string> invalid;   // ".app" folders without the launcher
    std::string want;                   // relative; empty: nothing found
  } cases[] = {
      {"subfolder", {"pkg/VorkantaVux.app"}, {}, "pkg/VorkantaVux.app"},
      {"byte order puts upper case first", {"b.app", "A.app"}, {}, "A.app"},
      {"shallower is not preferred", {"b.app", "a/Z.app"}, {}, "a/Z.app"},
      {"suffix in any case", {"Folder.APP"}, {}, "Folder.APP"},
      {"invalid bundle passed over", {"z/VorkantaVux.app"}, {"a/VorkantaVux.app"}, "z/VorkantaVux.app"},
      {"nothing valid", {}, {"VorkantaVux.app", "x.app"}, ""},
      {"a bundle's contents are not searched", {"A.app", "A.app/Contents/B.app"}, {}, "A.app"},
      {"a folder named just .app counts", {".app", "z.app"}, {}, ".app"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    for (const std::string& b : c.bundles) bundle(tmp / b);
    for (const std::string& i : c.invalid) fs::create_directories(tmp / (i + "/Contents/MacOS"));
    EXPECT_EQ(findExtractedApp(tmp.path()), c.want.empty() ? "" : tmp / c.want) << c.name;
  }
}

TEST(FindExtractedApp, StartingDirectoryAndLinks) {
  TempDir tmp;
  bundle(tmp / "Start.app");
  EXPECT_EQ(findExtractedApp(tmp / "Start.app"), tmp / "Start.app");

  // A link to a bundle is never walked into; the launcher inside a real
  // bundle may itself be a link.
  bundle(tmp / "elsewhere/Real.app");
  fs::create_directories(tmp / "walk");
  fs::create_directory_symlink(tmp / "elsewhere/Real.app", tmp / "walk/A.app");
  fs::create_directory_symlink(tmp / "elsewhere", tmp / "walk/B");
  EXPECT_EQ(findExtractedApp(tmp / "walk"), "");
  fs::create_directories(tmp / "walk/C.app/Contents/MacOS");
  fs::create_symlink(tmp / "elsewhere/Real.app/Contents/MacOS/VorkantaVux",
                     tmp / "walk/C.app/Contents/MacOS/VorkantaVux");
  EXPECT_EQ(findExtractedApp(tmp / "walk"), tmp / "walk/C.app");

  EXPECT_EQ(findExtractedApp(tmp / "missing"), "");
  EXPECT_EQ(findExtractedApp(tmp / "elsewhere/Real.app/Contents/MacOS/VorkantaVux"), "");
}

namespace {
// findExtractedApp run as nobody when the tests run as root, so that a
// folder's missing permissions really deny the walk.
std::string walkUnprivileged(const std::string& dir) {
  int fds[2];
  if (::pipe(fds) != 0) return "<pipe failed>";
  int rc = runUnprivileged([&] {
    std::string out = "[" + findExtractedApp(dir) + "]";
    return ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1;
  });
  ::close(fds[1]);
  char buf[4096];
  ssize_t n = ::read(fds[0], buf, sizeof buf);
  ::close(fds[0]);
  if (rc != 0 || n <= 0) return "<child failed>";
  return std::string(buf, static_cast<size_t>(n));
}
}  // namespace

TEST(FindExtractedApp, FirstUnlistableDirectoryEndsTheWalk) {
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  bundle(tmp / "walk/a/Early.app");
  fs::create_directories(tmp / "walk/m-locked");
  bundle(tmp / "walk/z.app");
  ::chmod((tmp / "walk/m-locked").c_str(), 0);

  // Found before the walk meets the folder it cannot list.
  EXPECT_EQ(walkUnprivileged(tmp / "walk"), "[" + tmp / "walk/a/Early.app" + "]");
  // Otherwise the walk ends there and z.app, after it, is never reached.
  fs::remove_all(tmp / "walk/a");
  EXPECT_EQ(walkUnprivileged(tmp / "walk"), "[]");
}
