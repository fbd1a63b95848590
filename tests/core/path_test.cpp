/*
 * Tests the lexical path helpers. Cleaning collapses repeated slashes, drops ".", resolves ".."
 * and drops ".." above the root, and turns an empty path into ".". The parent is taken from the
 * cleaned path, while the base name is the last raw element, so "/a/./b/." gives ".".
 */
#include "core/path.h"

#include <gtest/gtest.h>

TEST(Path, CleanJoinParentBase) {
  struct Case {
    std::string in, clean, parent, base;
  } cases[] = {
      {"", ".", ".", "."},
      {".", ".", ".", "."},
      {"/", "/", "/", "/"},
      {"//", "/", "/", "/"},
      {"a", "a", ".", "a"},
      {"a/", "a", ".", "a"},
      {"/a//b///", "/a/b", "/a", "b"},
      {"/a/./b/.", "/a/b", "/a", "."},
      {"/a/b/../c", "/a/c", "/a", "c"},
      {"/..", "/", "/", ".."},
      {"/../a", "/a", "/", "a"},
      {"a/../..", "..", ".", ".."},
      {"../../x", "../../x", "../..", "x"},
      {"/x.app/Contents/MacOS/", "/x.app/Contents/MacOS", "/x.app/Contents", "MacOS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cleanPath(c.in), c.clean) << "clean of '" << c.in << "'";
    EXPECT_EQ(parentPath(c.in), c.parent) << "parent of '" << c.in << "'";
    EXPECT_EQ(baseName(c.in), c.base) << "base of '" << c.in << "'";
  }
}

// Empty elements are skipped rather than making the result absolute, and the joined result is
// cleaned, so ".." removes the element before it.
TEST(Path, JoinSkipsEmptyElementsAndCleans) {
  EXPECT_EQ(joinPath({"/Applications/VorkantaVux.app/Contents/MacOS", "..", "Resources"}),
            "/Applications/VorkantaVux.app/Contents/Resources");
  EXPECT_EQ(joinPath({"", "Library", "Application Support"}), "Library/Application Support");
  EXPECT_EQ(joinPath({"/var/folders/xy/T/", "Desktop", "VorkantaVux.app"}),
            "/var/folders/xy/T/Desktop/VorkantaVux.app");
  EXPECT_EQ(joinPath({"/", "a"}), "/a");
}

TEST(Path, TrimSpace) {
  EXPECT_EQ(trimSpace(" \t\r\n 2.3.1\n"), "2.3.1");
  EXPECT_EQ(trimSpace(" \n "), "");
  EXPECT_EQ(trimSpace("a b"), "a b");
}
