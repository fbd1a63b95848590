/*
 * Tests the update log written by logf. Each entry is one local-time stamp followed by the
 * formatted message, appended under the user's support folder with modes 0644 for the file and
 * 0755 for folders. Failures are silent, an empty or unset HOME puts the log below the working
 * directory, and entries from concurrent writers stay whole.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/update_log.h"
#include "support/temp_dir.h"

namespace {

const std::string kLogUnderHome = "Library/Application Support/Vorkanta Vux/vux-update.log";

// Lines of the text, each without its line feed.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The stamp is date and time to the second, then one space, then the message captured as group 1.
const std::regex kEntry(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (.*))");

}  // namespace

TEST(UpdateLog, EntriesAreAppendedInOrder) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp.path());
  std::string log = tmp / kLogUnderHome;

  // With no mask the modes are exactly those the log asks for.
  mode_t mask = ::umask(0);
  logf("relocate: %s", "cp: exit status 1");
  ::umask(mask);
  // The entry must end with a line feed, so the next entry starts on its own line.
  ASSERT_EQ(slurp(log).back(), '\n');
  auto first = lines(slurp(log));
  ASSERT_EQ(first.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(first[0], m, kEntry)) << first[0];
  EXPECT_EQ(m[1], "relocate: cp: exit status 1");
  struct stat st;
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // The Library folder is created on the way to the log, with mode 0755.
  ASSERT_EQ(::stat((tmp / "Library").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  logf("update: %d%%", 42);
  auto both = lines(slurp(log));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], first[0]);
  ASSERT_TRUE(std::regex_match(both[1], m, kEntry));
  EXPECT_EQ(m[1], "update: 42%");
}

TEST(UpdateLog, MultiLineMessageIsOneEntry) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp.path());
  logf("update: %s", "unzip failed:\nline two\n  line three");
  auto got = lines(slurp(tmp / kLogUnderHome));
  ASSERT_EQ(got.size(), 3u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(got[0], m, kEntry));
  EXPECT_EQ(m[1], "update: unzip failed:");
  EXPECT_EQ(got[1], "line two");
  EXPECT_EQ(got[2], "  line three");
}

TEST(UpdateLog, StampIsLocalTime) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp.path());
  // Zones far from UTC either way, so a stamp in UTC cannot pass by chance.
  for (auto [zone, offsetHours] : {std::pair{"UTC-14", 14}, std::pair{"UTC+11", -11}}) {
    ScopedEnv tz("TZ", std::string(zone));
    std::time_t before = std::time(nullptr);
    logf("zone %s", zone);
    std::time_t after = std::time(nullptr);
    std::string last = lines(slurp(tmp / kLogUnderHome)).back();
    bool matched = false;
    // Every second between the two readings is tried, because the write may fall on either side of
    // a second boundary.
    for (std::time_t t = before; t <= after; ++t) {
      // In POSIX TZ syntax, UTC-14 is 14 hours ahead of UTC and UTC+11 is 11 hours behind, so the
      // expected wall clock is shifted by that much.
      std::time_t shifted = t + offsetHours * 3600;
      std::tm utc{};
      ::gmtime_r(&shifted, &utc);
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
      matched = matched || last == std::string(stamp) + " zone " + zone;
    }
    EXPECT_TRUE(matched) << zone << ": " << last;
  }
}

TEST(UpdateLog, FailuresAreSilent) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> spoil;
  } cases[] = {
      // The log's own name taken by a directory: it cannot be opened.
      {"log is a directory",
       [](const TempDir& t) { std::filesystem::create_directories(t / kLogUnderHome); }},
      // A file where the support directory's first element should be.
      {"support directory blocked", [](const TempDir& t) { putFile(t / "Library", "x"); }},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    ScopedEnv home("HOME", tmp.path());
    c.spoil(tmp);
    logf("relocate: %s", "lost");
    // Neither spoiled layout may yield a log file, and logf must return without ending the test.
    EXPECT_FALSE(std::filesystem::is_regular_file(tmp / kLogUnderHome)) << c.name;
  }
}

TEST(UpdateLog, EmptyHomeWritesBelowWorkingDirectory) {
  TempDir tmp;
  char previous[PATH_MAX];
  ASSERT_TRUE(::getcwd(previous, sizeof previous));
  ASSERT_EQ(::chdir(tmp.path().c_str()), 0);
  // Both an empty and an unset HOME write below the working directory; TMPDIR is never used for
  // the log, so "elsewhere" must not appear.
  for (std::optional<std::string> value : {std::optional<std::string>(""), std::optional<std::string>()}) {
    ScopedEnv home("HOME", value);
    ScopedEnv tmpdir("TMPDIR", tmp / "elsewhere");
    logf("update: %s", value ? "empty" : "unset");
  }
  ASSERT_EQ(::chdir(previous), 0);
  auto got = lines(slurp(tmp / kLogUnderHome));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].ends_with(" update: empty"));
  EXPECT_TRUE(got[1].ends_with(" update: unset"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "elsewhere"));
}

// Entries from launchers writing at the same time stay whole lines.
TEST(UpdateLog, ConcurrentWritersDoNotInterleave) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp.path());
  constexpr int kWriters = 4, kEntries = 200;
  std::string payload(120, 'x');
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    // Buffered output is flushed before fork, so the children do not write it out a second time.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0; i < kEntries; ++i) logf("writer %d entry %d %s", w, i, payload.c_str());
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) ::waitpid(pid, nullptr, 0);
  auto got = lines(slurp(tmp / kLogUnderHome));
  // With 4 writers of 200 entries each, 800 lines are expected; a torn or merged write would
  // change the count or break the pattern.
  ASSERT_EQ(got.size(), size_t(kWriters * kEntries));
  const std::regex whole(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} writer \d entry \d+ x{120})");
  for (const std::string& line : got) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}
