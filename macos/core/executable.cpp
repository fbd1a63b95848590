/*
 * Finds the running executable. The platform reports the start path, which is made absolute
 * against the directory captured during static initialization and then resolved with realpath to
 * fill ExecutableLocation.
 */
#include "core/executable.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#else
#include <sys/auxv.h>
#endif

#include "core/path.h"

namespace {

std::string currentDir() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? buf : "";
}

// Taken before main runs, so a later chdir cannot change what a relative
// start path meant.
const std::string startDir = currentDir();

// The path by which the process was started, links kept.
std::string reportedPath() {
#ifdef __APPLE__
  char buf[PATH_MAX];
  uint32_t size = sizeof buf;
  if (_NSGetExecutablePath(buf, &size) != 0) return "";
  return buf;
#else
  // AT_EXECFN is the path handed to exec, so it can be relative, as in "./vux".
  const char* execfn = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  return execfn ? execfn : "";
#endif
}

constexpr const char* kNotFound = "Δεν βρέθηκε το πρόγραμμα.";

}  // namespace

Result<std::string> absoluteExecutablePath(const std::string& reported, const std::string& start) {
  if (reported.empty()) return fail(kNotFound);
  // An absolute path is returned as it is, without cleaning.
  if (reported.front() == '/') return reported;
  if (start.empty()) return fail(kNotFound);
  std::string relative = reported;
  // Only one leading "./" is dropped: "./bin/vux" started in "/opt" gives "/opt/bin/vux", while
  // "../vux" gives "/opt/../vux" uncleaned.
  if (relative.starts_with("./")) relative.erase(0, 2);
  return start + "/" + relative;
}

Result<ExecutableLocation> locateExecutable() {
  auto path = absoluteExecutablePath(reportedPath(), startDir);
  if (!path) return std::unexpected(path.error());
  ExecutableLocation where;
  where.path = *path;
  char buf[PATH_MAX];
  // When realpath fails, resolved stays empty, and parentPath of "" gives ".".
  if (::realpath(where.path.c_str(), buf)) where.resolved = buf;
  where.dir = parentPath(where.resolved);
  return where;
}

std::string executablePath() {
  auto path = absoluteExecutablePath(reportedPath(), startDir);
  return path ? *path : "";
}
