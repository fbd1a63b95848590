/*
 * Tests unpacking of update zips: the in-process unzipper, the ditto path used on Mac, the entry
 * check that runs before both, and the name-only escape test. Archives are built at test time with
 * zip_fixture, hostile names and links included. Every hostile case must fail with the same
 * message from checkArchiveEntries and unzipInProcess. It must also leave both the target and an
 * outside folder empty, and keep ditto from being run.
 */
#include "update/unzip.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "update/archive_check.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;

namespace {

// fs::is_empty throws when the directory does not exist, so a passing check also shows the extract
// folder was made.
bool emptyDir(const std::string& dir) { return fs::is_empty(dir); }

}  // namespace

TEST(Unzip, UnpacksBundleWithModesLinksAndGreekNames) {
  TempDir tmp;
  // bundleEntries gives the executable at mode 0755 and VERSION with a trailing newline. The extra
  // entries add non-ASCII names, a relative link inside the bundle and an absolute one outside it.
  auto entries = bundleEntries("pkg/VorkantaVux.app/", "1.5.12");
  entries.push_back({"pkg/VorkantaVux.app/Contents/Resources/app/Φωτογραφίες/σημείωση.txt",
                     ZipEntry::file, "γεια"});
  entries.push_back({"pkg/VorkantaVux.app/Contents/Frameworks/A/lib", ZipEntry::file, "lib"});
  entries.push_back({"pkg/VorkantaVux.app/Contents/Frameworks/Current", ZipEntry::symlink, "A"});
  // A link may point anywhere; only writing through one is refused.
  entries.push_back({"pkg/outward", ZipEntry::symlink, "/etc"});
  writeZip(tmp / "p.zip", entries);

  ASSERT_TRUE(checkArchiveEntries(tmp / "p.zip"));
  auto unpacked = unzipInProcess(tmp / "p.zip", tmp / "out/extract");
  ASSERT_TRUE(unpacked) << unpacked.error().message;
  std::string app = tmp / "out/extract/pkg/VorkantaVux.app";
  EXPECT_EQ(slurp(app + "/Contents/Resources/app/VERSION"), "1.5.12\n");
  EXPECT_EQ(slurp(app + "/Contents/Resources/app/Φωτογραφίες/σημείωση.txt"), "γεια");
  EXPECT_EQ(fs::read_symlink(app + "/Contents/Frameworks/Current"), "A");
  // Reading through Current reaches A/lib, so the entry became a real link and not a plain file
  // holding "A".
  EXPECT_EQ(slurp(app + "/Contents/Frameworks/Current/lib"), "lib");
  EXPECT_EQ(fs::read_symlink(tmp / "out/extract/pkg/outward"), "/etc");
  struct stat st;
  ASSERT_EQ(::stat((app + "/Contents/MacOS/VorkantaVux").c_str(), &st), 0);
  // The 0755 mode stored in the zip must reach the file on disk.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST(Unzip, HostileEntriesWriteNothing) {
  // The later-link case shows the check weighs all entries together: link/evil comes before the
  // link that makes it escape. The case-changed spelling is refused as well, as is a link created
  // through another link.
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    const char* culprit;
  } cases[] = {
      {"parent element", {{"ok.txt", ZipEntry::file, "x"}, {"../evil", ZipEntry::file, "x"}}, "../evil"},
      {"parent deeper in", {{"a/b/../../../evil", ZipEntry::file, "x"}}, "a/b/../../../evil"},
      {"absolute", {{"ok.txt", ZipEntry::file, "x"}, {"OUTSIDE/evil", ZipEntry::file, "x"}}, "OUTSIDE/evil"},
      {"through a link",
       {{"link", ZipEntry::symlink, "OUTSIDE"}, {"link/evil", ZipEntry::file, "x"}},
       "link/evil"},
      {"through a link that comes later",
       {{"link/evil", ZipEntry::file, "x"}, {"link", ZipEntry::symlink, "OUTSIDE"}},
       "link/evil"},
      {"through a link spelled in another case",
       {{"dir/link", ZipEntry::symlink, "OUTSIDE"}, {"dir/LINK/evil", ZipEntry::file, "x"}},
       "dir/LINK/evil"},
      {"a link through a link",
       {{"link", ZipEntry::symlink, "OUTSIDE"}, {"link/again", ZipEntry::symlink, "/tmp"}},
       "link/again"},
  };
  // OUTSIDE is replaced in names, link targets and the expected culprit by a real temp folder the
  // test can inspect afterwards. The 7 passed to replace is the length of "OUTSIDE".
  for (Case& c : cases) {
    TempDir tmp;
    std::string outside = tmp / "outside";
    fs::create_directories(outside);
    for (ZipEntry& e : c.entries) {
      for (std::string* text : {&e.name, &e.content}) {
        if (size_t at = text->find("OUTSIDE"); at != std::string::npos) text->replace(at, 7, outside);
      }
    }
    std::string culprit = c.culprit;
    if (size_t at = culprit.find("OUTSIDE"); at != std::string::npos) culprit.replace(at, 7, outside);
    writeZip(tmp / "p.zip", c.entries);

    auto checked = checkArchiveEntries(tmp / "p.zip");
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error().message, "επικίνδυνη διαδρομή στο πακέτο Mac: " + culprit) << c.name;

    auto unpacked = unzipInProcess(tmp / "p.zip", tmp / "x/extract");
    ASSERT_FALSE(unpacked) << c.name;
    EXPECT_EQ(unpacked.error().message, checked.error().message) << c.name;
    EXPECT_TRUE(emptyDir(tmp / "x/extract")) << c.name;
    EXPECT_TRUE(emptyDir(outside)) << c.name;
    EXPECT_FALSE(fs::exists(tmp / "x/evil")) << c.name;

    RecordingScope rec;
    // unzipWithDitto must run the same check first and refuse before it calls the runner.
    EXPECT_FALSE(unzipWithDitto(tmp / "p.zip", tmp / "y/extract")) << c.name;
    EXPECT_TRUE(rec.runner.calls().empty()) << c.name << ": ditto ran";
  }
}

TEST(Unzip, DamagedArchives) {
  TempDir tmp;
  writeZip(tmp / "good.zip", bundleEntries("VorkantaVux.app/", "1.5.12"));
  std::string good = slurp(tmp / "good.zip");
  std::string corrupted = good;
  size_t at = corrupted.find("1.5.12");
  ASSERT_NE(at, std::string::npos);
  // Stored compression keeps the VERSION text findable, and one changed byte leaves the sizes
  // intact but breaks the CRC.
  corrupted[at] = 'X';  // the CRC no longer fits
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a zip", "this is not an archive at all"},
      {"empty file", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"bad checksum", corrupted},
  };
  for (const Case& c : cases) {
    putFile(tmp / "bad.zip", c.bytes);
    fs::remove_all(tmp / "extract");
    auto unpacked = unzipInProcess(tmp / "bad.zip", tmp / "extract");
    ASSERT_FALSE(unpacked) << c.name;
    // Even in-process failures start with "ditto: " and span more than one line, the same shape as
    // ditto's own failures.
    EXPECT_TRUE(unpacked.error().message.starts_with("ditto: ")) << c.name << ": " << unpacked.error().message;
    EXPECT_NE(unpacked.error().message.find('\n'), std::string::npos) << c.name;
  }
}

TEST(Unzip, MacUsesDittoAfterTheCheck) {
  TempDir tmp;
  writeZip(tmp / "p.zip", bundleEntries("VorkantaVux.app/", "1.5.12"));
  RecordingScope rec;
  ASSERT_TRUE(unzipWithDitto(tmp / "p.zip", tmp / "u/extract"));
  EXPECT_TRUE(fs::is_directory(tmp / "u/extract"));
  // The runner's output, with its leading spaces and trailing newline dropped, comes as a second
  // "ditto: " line after the exit status.
  rec.runner.answer({.text = "  ditto: Couldn't read PKZip signature\n", .exitStatus = 1});
  auto failed = unzipWithDitto(tmp / "p.zip", tmp / "u/extract");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message,
            "ditto: /usr/bin/ditto: exit status 1\nditto: Couldn't read PKZip signature");
  ASSERT_EQ(rec.runner.calls().size(), 2u);
  for (const RecordedCall& call : rec.runner.calls()) {
    EXPECT_EQ(call.way, "combined");
    EXPECT_EQ(call.command.program, "/usr/bin/ditto");
    EXPECT_EQ(call.command.args,
              (std::vector<std::string>{"-x", "-k", tmp / "p.zip", tmp / "u/extract"}));
  }
  // The folder cannot be made: its error, and no ditto.
  putFile(tmp / "file", "");
  auto blocked = unzipWithDitto(tmp / "p.zip", tmp / "file/extract");
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().message.starts_with("mkdir ")) << blocked.error().message;
  EXPECT_EQ(rec.runner.calls().size(), 2u);
}

// Only a ".." element or a leading slash escapes. "..a", "a/..b", "..." and "./a" are ordinary
// names, and so is "a//b". Escapes through links are caught by checkArchiveEntries, not here.
TEST(Unzip, EntryNames) {
  for (const char* name : {"../x", "/x", "a/../b", "a/..", "..", "/"}) EXPECT_TRUE(escapesByName(name)) << name;
  for (const char* name : {"x", "a/b", "..a/b", "a/..b", "a/.../b", "./a", "a//b"}) {
    EXPECT_FALSE(escapesByName(name)) << name;
  }
}
