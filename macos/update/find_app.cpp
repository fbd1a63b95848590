/*
 * Walks an unpacked directory depth first to find an application bundle. Walk keeps the result and
 * a stop flag that every level of the recursion shares, so the first find or failure ends the
 * whole walk. listNames supplies each level in sorted order, and isBundle tests each directory
 * before its contents.
 */
#include "update/find_app.h"

#include <algorithm>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "core/files.h"
#include "core/locations.h"
#include "core/path.h"

namespace {

bool isBundle(const std::string& path) {
  std::string name = baseName(path);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The name test ignores case, so "New.APP" counts, but only when the executable is inside it.
  return name.size() >= 4 && name.ends_with(".app") &&
         pathExists(joinPath({path, "Contents", "MacOS", kBundleExecutable}));
}

// Names in the directory, sorted by bytes; none when it cannot be listed.
std::optional<std::vector<std::string>> listNames(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());  // char_traits<char> compares as unsigned bytes
  return names;
}

struct Walk {
  std::string found;
  bool stopped = false;

  // Visits a directory already known to be one (not a link).
  void visit(const std::string& dir) {
    if (isBundle(dir)) {
      found = dir;
      return;
    }
    auto names = listNames(dir);
    if (!names) {
      stopped = true;
      return;
    }
    for (const std::string& name : *names) {
      std::string path = joinPath({dir, name});
      struct stat st;
      // lstat is used rather than stat: a symbolic link to a directory is not S_ISDIR here, so
      // links are never followed.
      if (::lstat(path.c_str(), &st) != 0) {
        stopped = true;
        return;
      }
      if (S_ISDIR(st.st_mode)) visit(path);
      if (stopped || !found.empty()) return;
    }
  }
};

}  // namespace

std::string findExtractedApp(const std::string& dir) {
  struct stat st;
  // The starting path itself must be a real directory, not a link to one.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  Walk walk;
  walk.visit(dir);
  return walk.found;
}
