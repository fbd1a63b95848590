/*
 * Checks the exact text of the generated relaunch scripts, so any change to the script generators
 * shows up here. Both scripts must open with the same kill-and-wait preamble followed by the
 * kAssignments block. The Mac and Linux texts differ only in their copy command, ditto versus cp
 * -a of the folder's contents, and in how the new bundle is opened at the end. On non-Apple builds
 * relaunchScript must yield the Linux text.
 */
#include "update/relaunch_script.h"

#include <gtest/gtest.h>

namespace {

// Paths with spaces, and a double quote inside DEST, so the expected text shows they survive as
// literal characters.
const RelaunchPaths kPaths{
    .stage = "/Users/e/Library/Application Support/Vorkanta Vux/update/VorkantaVux.app",
    .dest = "/Applications/Vorkanta \"Vux\".app",
    .newBundle = "/Users/e/Library/Application Support/Vorkanta Vux/update/extract/VorkantaVux.app",
    .alt = "/Applications/VorkantaVux-new.app",
};

// Each value is wrapped in single quotes, so the double quotes in DEST appear unescaped.
constexpr const char* kAssignments =
    "STAGE='/Users/e/Library/Application Support/Vorkanta Vux/update/VorkantaVux.app'\n"
    "DEST='/Applications/Vorkanta \"Vux\".app'\n"
    "NEW='/Users/e/Library/Application Support/Vorkanta Vux/update/extract/VorkantaVux.app'\n"
    "ALT='/Applications/VorkantaVux-new.app'\n";

}  // namespace

TEST(RelaunchScript, ShellQuote) {
  // A single quote cannot appear inside single quotes, so each one becomes close-quote, escaped
  // quote, reopen: it's gives 'it'\''s'. Empty input still yields '' so the shell sees one empty
  // argument, while $, backticks and backslashes stay literal.
  struct Case {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"", "''"},
      {"/a b/c", "'/a b/c'"},
      {"it's", R"('it'\''s')"},
      {"''", R"(''\'''\''')"},
      {R"($HOME `id` "q" \n Ελλάδα)", R"('$HOME `id` "q" \n Ελλάδα')"},
  };
  for (const Case& c : cases) EXPECT_EQ(shellQuote(c.text), c.quoted) << c.text;
}

// The whole script is compared, so step order is fixed. Stage and alternate are cleared, the new
// bundle is copied to the stage and must hold an executable before the old target is removed. If
// the target still exists or the move fails, the alternate path becomes DEST.
TEST(RelaunchScript, MacText) {
  std::string want = std::string(
                         "#!/bin/bash\n"
                         "/usr/bin/killall VorkantaVux 2>/dev/null || true\n"
                         "sleep 2\n") +
                     kAssignments +
                     "/bin/rm -rf \"$STAGE\" \"$ALT\"\n"
                     "/usr/bin/ditto \"$NEW\" \"$STAGE\" || exit 1\n"
                     "if [ ! -x \"$STAGE/Contents/MacOS/VorkantaVux\" ]; then\n"
                     "  exit 1\n"
                     "fi\n"
                     "/bin/rm -rf \"$DEST\"\n"
                     "if [ ! -e \"$DEST\" ] && /bin/mv \"$STAGE\" \"$DEST\" 2>/dev/null; then\n"
                     "  :\n"
                     "else\n"
                     "  DEST=\"$ALT\"\n"
                     "  /bin/rm -rf \"$DEST\"\n"
                     "  /bin/mv \"$STAGE\" \"$DEST\" || /usr/bin/ditto \"$STAGE\" \"$DEST\"\n"
                     "fi\n"
                     "/usr/bin/xattr -cr \"$DEST\" 2>/dev/null\n"
                     "/usr/bin/open \"$DEST\"\n";
  EXPECT_EQ(macRelaunchScript(kPaths), want);
}

// cp -a of "$NEW/." puts the folder's contents, not the folder itself, into STAGE. setsid with all
// three streams on /dev/null and a trailing & starts the launcher apart from the script.
TEST(RelaunchScript, LinuxText) {
  std::string want = std::string(
                         "#!/bin/bash\n"
                         "/usr/bin/killall VorkantaVux 2>/dev/null || true\n"
                         "sleep 2\n") +
                     kAssignments +
                     "/bin/rm -rf \"$STAGE\" \"$ALT\"\n"
                     "/bin/cp -a \"$NEW/.\" \"$STAGE\" || exit 1\n"
                     "if [ ! -x \"$STAGE/Contents/MacOS/VorkantaVux\" ]; then\n"
                     "  exit 1\n"
                     "fi\n"
                     "/bin/rm -rf \"$DEST\"\n"
                     "if [ ! -e \"$DEST\" ] && /bin/mv \"$STAGE\" \"$DEST\" 2>/dev/null; then\n"
                     "  :\n"
                     "else\n"
                     "  DEST=\"$ALT\"\n"
                     "  /bin/rm -rf \"$DEST\"\n"
                     "  /bin/mv \"$STAGE\" \"$DEST\" || /bin/cp -a \"$STAGE/.\" \"$DEST\"\n"
                     "fi\n"
                     "/usr/bin/setsid \"$DEST/Contents/MacOS/VorkantaVux\" </dev/null >/dev/null 2>&1 &\n";
  EXPECT_EQ(linuxRelaunchScript(kPaths), want);
#ifndef __APPLE__
  // relaunchScript picks the platform's text, and off Apple that must be the Linux one.
  EXPECT_EQ(relaunchScript(kPaths), want);
#endif
}
