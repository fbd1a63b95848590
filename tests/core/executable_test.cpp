/*
 * Checks how the reported program path becomes an absolute one, and how the running binary is
 * found: a relative path is joined to the start directory, and an empty path, or a relative one
 * with no start directory, is an error.
 */
#include "core/executable.h"

#include <gtest/gtest.h>

TEST(Executable, AbsolutePath) {
  EXPECT_EQ(absoluteExecutablePath("/A.app/Contents/MacOS/VorkantaVux", ""),
            "/A.app/Contents/MacOS/VorkantaVux");
  EXPECT_EQ(absoluteExecutablePath("./VorkantaVux", "/home/d"), "/home/d/VorkantaVux");
  EXPECT_EQ(absoluteExecutablePath("A.app/Contents/MacOS/VorkantaVux", "/home/d"),
            "/home/d/A.app/Contents/MacOS/VorkantaVux");
  for (auto [reported, start] : {std::pair{"", "/home/d"}, std::pair{"VorkantaVux", ""}}) {
    auto r = absoluteExecutablePath(reported, start);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Δεν βρέθηκε το πρόγραμμα.");
  }
}

// Runs on this test binary itself, so its own name must appear in the resolved path.
TEST(Executable, LocatesThisTestBinary) {
  auto where = locateExecutable();
  ASSERT_TRUE(where);
  EXPECT_EQ(where->path.front(), '/');
  EXPECT_NE(where->resolved.find("executable_test"), std::string::npos);
  EXPECT_EQ(where->dir + "/executable_test", where->resolved);
}
