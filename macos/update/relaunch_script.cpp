#include "update/relaunch_script.h"

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

namespace {

std::string assignments(const RelaunchPaths& p) {
  return "STAGE=" + shellQuote(p.stage) + "\n" +  //
         "DEST=" + shellQuote(p.dest) + "\n" +    //
         "NEW=" + shellQuote(p.newBundle) + "\n" +  //
         "ALT=" + shellQuote(p.alt) + "\n";
}

}  // namespace

// Both scripts move the stage only onto a target that is really gone. A
// target that survived its removal in part (a file that could not be
// deleted) would otherwise take the stage inside it: mv nests the new bundle
// in the remains of the old one and reports success. Such a target sends the
// new bundle to the alternate location instead.

std::string macRelaunchScript(const RelaunchPaths& paths) {
  return "#!/bin/bash\n"
         "/usr/bin/killall VorkantaVux 2>/dev/null || true\n"
         "sleep 2\n" +
         assignments(paths) +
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
}

std::string linuxRelaunchScript(const RelaunchPaths& paths) {
  return "#!/bin/bash\n"
         "/usr/bin/killall VorkantaVux 2>/dev/null || true\n"
         "sleep 2\n" +
         assignments(paths) +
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
}

std::string relaunchScript(const RelaunchPaths& paths) {
#ifdef __APPLE__
  return macRelaunchScript(paths);
#else
  return linuxRelaunchScript(paths);
#endif
}
