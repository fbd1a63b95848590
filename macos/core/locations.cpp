/*
 * Computes the launcher's paths from HOME, TMPDIR and the executable directory by lexical joins;
 * bundlePath is the only function here that checks the disk. Data paths fall back to TMPDIR or
 * /tmp, while update paths use HOME alone, so with HOME unset they become relative to the working
 * directory.
 */
#include "core/locations.h"

#include <cctype>
#include <cstdlib>

#include "core/files.h"
#include "core/path.h"

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string supportDirUnderHome() {
  return joinPath({homeDir(), "Library", "Application Support", kProductFolder});
}

}  // namespace

std::string resolveRoot(const std::string& executableDir) {
  // For "/X.app/Contents/MacOS" this gives "/X.app/Contents/Resources"; joinPath cleans away the
  // "..".
  if (baseName(executableDir) == "MacOS") return joinPath({executableDir, "..", "Resources"});
  return executableDir;
}

std::string bundlePath(const std::string& path) {
  std::string p = cleanPath(path);
  // Each pass moves one level up, so "/A.app/Contents/MacOS/VorkantaVux" finds "/A.app" on the
  // third pass.
  for (int i = 0; i < 8; ++i) {
    p = parentPath(p);
    bool appSuffix = p.size() >= 4;
    if (appSuffix) {
      std::string tail = p.substr(p.size() - 4);
      for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      appSuffix = tail == ".app";
    }
    if (appSuffix && pathExists(joinPath({p, "Contents", "MacOS", kBundleExecutable}))) return p;
    // Reaching the root or "." means no ancestor is left to try.
    if (p == "/" || p == ".") return "";
  }
  return "";
}

std::string homeDir() { return env("HOME"); }

std::string homeBase() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  std::string tmp = env("TMPDIR");
  if (!tmp.empty()) return tmp;
  return "/tmp";
}

std::string homeInstall() { return joinPath({homeBase(), "Desktop", kBundleName}); }

std::string appDataDir() {
  return joinPath({homeBase(), "Library", "Application Support", kProductFolder, "data"});
}

// These files sit in the data directory's parent, which is under the home base rather than under
// HOME.
std::string serverLogPath() { return joinPath({parentPath(appDataDir()), "vux.log"}); }
std::string machineIdPath() { return joinPath({parentPath(appDataDir()), "machine.id"}); }
std::string exitFlagPath() { return joinPath({appDataDir(), "exit.flag"}); }
std::string updateDir() { return joinPath({supportDirUnderHome(), "update"}); }
std::string updateLogPath() { return joinPath({supportDirUnderHome(), "vux-update.log"}); }

std::string webAppDir(const std::string& resourcesRoot) { return joinPath({resourcesRoot, "app"}); }
std::string documentRoot(const std::string& webAppDir) { return joinPath({webAppDir, "public"}); }
std::string routerScript(const std::string& webAppDir) {
  return joinPath({webAppDir, "public", "router.php"});
}
