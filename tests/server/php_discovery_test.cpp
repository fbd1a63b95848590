/*
 * Tests how ensurePHP picks a PHP interpreter. It tries the bundle's Resources folder first, at
 * php/php and then php/bin/php, and writes the fixed kPHPIni beside the candidate it picks.
 * Otherwise it takes the first usable entry in a list of system paths, and no ini is written for
 * those. Each test lays out files under a TempDir, calls ensurePHP, and checks the chosen
 * interpreter, the ini path and what ended up on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "server/php_discovery.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The bundle root handed to ensurePHP. It lies inside the temp folder but is not created here, so
// a test that lays out nothing leaves it absent, as SystemPlacesInOrderWithoutIni checks.
std::string root(const TempDir& tmp) { return tmp / "Resources"; }

// Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails, so a
// missing file never matches a real mode such as 0600.
mode_t modeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

// The ini text's length is pinned as well as its contents, so any change to kPHPIni must be made
// in both checks.
TEST(EnsurePHP, IniIsTheFixed207Bytes) {
  EXPECT_EQ(std::string(kPHPIni).size(), 207u);
  TempDir tmp;
  EXPECT_EQ(writePHPIni(tmp.path()), tmp / "php.ini");
  EXPECT_EQ(slurp(tmp / "php.ini"),
            "[PHP]\ndate.timezone = Europe/Athens\ndisplay_errors = Off\nlog_errors = On\n"
            "upload_max_filesize = 64M\npost_max_size = 2G\nmax_file_uploads = 300\n"
            "memory_limit = 512M\nmax_execution_time = 300\nmax_input_time = 300\n");
  // A write that fails still hands back the path.
  EXPECT_EQ(writePHPIni(tmp / "missing/dir"), tmp / "missing/dir/php.ini");
}

TEST(EnsurePHP, InBundlePlaces) {
  // Each case lays out the bundle and names the candidate expected to win, relative to the root.
  // `outside` is a folder beside the bundle that serves as the target for links.
  struct Case {
    const char* name;
    std::function<void(const std::string& root, const std::string& outside)> lay;
    std::string chosen;  // relative to the root
  } cases[] = {
      {"both places: php/php wins",
       [](auto& r, auto&) {
         putFile(r + "/php/php", "php", 0755);
         putFile(r + "/php/bin/php", "php", 0755);
       },
       "php/php"},
      {"a directory named php is skipped",
       [](auto& r, auto&) {
         fs::create_directories(r + "/php/php");
         putFile(r + "/php/bin/php", "php", 0755);
       },
       "php/bin/php"},
      {"a dangling link is skipped",
       [](auto& r, auto& outside) {
         fs::create_directories(r + "/php");
         fs::create_symlink(outside + "/gone", r + "/php/php");
         putFile(r + "/php/bin/php", "php", 0755);
       },
       "php/bin/php"},
      {"a link to an interpreter elsewhere qualifies",
       [](auto& r, auto& outside) {
         putFile(outside + "/real-php", "php", 0755);
         fs::create_directories(r + "/php");
         fs::create_symlink(outside + "/real-php", r + "/php/php");
       },
       "php/php"},
      {"neither executable nor regular is asked for",
       [](auto& r, auto&) { putFile(r + "/php/bin/php", "not a program", 0644); }, "php/bin/php"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    c.lay(root(tmp), tmp / "outside");
    // A working system interpreter is offered in every case, so each case shows that a qualifying
    // bundle candidate is preferred over it.
    putFile(tmp / "system-php", "php", 0755);
    auto php = ensurePHP(root(tmp), {tmp / "system-php"});
    ASSERT_TRUE(php) << php.error().message;
    EXPECT_EQ(php->interpreter, root(tmp) + "/" + c.chosen);
    std::string iniDir = fs::path(php->interpreter).parent_path().string();
    EXPECT_EQ(php->iniFile, iniDir + "/php.ini");
    EXPECT_EQ(slurp(php->iniFile), kPHPIni);
    // Only beside the chosen candidate: never beside a link's target or the
    // other place.
    int inis = 0;
    // Counts every php.ini in the whole temp tree, including the outside folder. An ini written
    // beside a link's target, or at both bundle places, would push the count above one.
    for (auto& e : fs::recursive_directory_iterator(tmp.path())) inis += e.path().filename() == "php.ini";
    EXPECT_EQ(inis, 1);
  }
}

// The hand-edited ini is longer than the fixed text, so an exact match proves the rewrite
// truncates the file. Its 0600 mode must survive the rewrite.
TEST(EnsurePHP, HandEditedIniIsRewrittenKeepingItsMode) {
  TempDir tmp;
  putFile(root(tmp) + "/php/php", "php", 0755);
  putFile(root(tmp) + "/php/php.ini", "[PHP]\nmemory_limit = 4G\n; a long note that the file grows past the fixed text\n", 0600);
  auto php = ensurePHP(root(tmp), {});
  ASSERT_TRUE(php);
  EXPECT_EQ(slurp(root(tmp) + "/php/php.ini"), kPHPIni);
  EXPECT_EQ(modeOf(root(tmp) + "/php/php.ini"), 0600u);
}

// A missing path and a directory are passed over, and the first regular file in the list wins even
// though a later one also exists. No ini is written at the system place, and the bundle root is
// never created.
TEST(EnsurePHP, SystemPlacesInOrderWithoutIni) {
  TempDir tmp;
  fs::create_directories(tmp / "dir-php");
  putFile(tmp / "first", "php", 0755);
  putFile(tmp / "second", "php", 0755);
  auto php = ensurePHP(root(tmp), {tmp / "missing", tmp / "dir-php", tmp / "first", tmp / "second"});
  ASSERT_TRUE(php);
  EXPECT_EQ(php->interpreter, tmp / "first");
  EXPECT_EQ(php->iniFile, "");
  EXPECT_FALSE(fs::exists(tmp / "php.ini"));
  EXPECT_FALSE(fs::exists(root(tmp)));
}

// A directory at php/bin/php does not count as an interpreter. With the only system place missing,
// ensurePHP fails with the fixed message checked below.
TEST(EnsurePHP, NoInterpreterAnywhere) {
  TempDir tmp;
  fs::create_directories(root(tmp) + "/php/bin/php");
  auto php = ensurePHP(root(tmp), {tmp / "missing"});
  ASSERT_FALSE(php);
  EXPECT_EQ(php.error().message, "βάλε το php μέσα στο Resources/php του .app");
}

#ifndef __APPLE__
// Off Apple platforms the default list holds exactly these two paths in this order. With an empty
// bundle, the first path must exist on the test machine.
TEST(EnsurePHP, DebianInterpreterIsTheFirstSystemPlace) {
  ASSERT_EQ(systemPHPPlaces(), (std::vector<std::string>{"/usr/bin/php", "/usr/local/bin/php"}));
  TempDir tmp;
  auto php = ensurePHP(root(tmp));
  ASSERT_TRUE(php) << "php-cli is installed by scripts/install-deps.sh";
  EXPECT_EQ(php->interpreter, "/usr/bin/php");
  EXPECT_EQ(php->iniFile, "");
}
#endif
