#include "relocate/locked_location.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

#include "core/files.h"
#include "core/path.h"
#include "relocate/case_fold.h"

namespace {

// Translocated, downloaded, trashed, or unpacked where the archive landed.
// Each needs both slashes, so "MyDownloads" is no Downloads folder.
constexpr std::string_view kLockMarkers[] = {
    "/apptranslocation/",
    "/downloads/",
    "/.trash/",
    "/vorkantavux-mac/",
};

// The path cleaned and made absolute against the working directory; empty
// when it is relative and the working directory is unknown.
std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return cleanPath(path);
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return "";
  return joinPath({cwd, path});
}

// Links resolved when the path resolves, else its absolute form.
std::string comparableForm(const std::string& path) {
  std::string absolute = absolutePath(path);
  if (absolute.empty()) return "";
  if (char* real = ::realpath(absolute.c_str(), nullptr)) {
    std::string resolved = real;
    std::free(real);
    return resolved;
  }
  return absolute;
}

}  // namespace

bool isLockedLocation(const std::string& bundle) {
  // The markers are ASCII, so ASCII lower-casing is all they need.
  std::string lowered = bundle;
  for (char& c : lowered) {
    if (c == '\\') c = '/';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view marker : kLockMarkers) {
    if (lowered.find(marker) != std::string::npos) return true;
  }
  std::string webApp = joinPath({bundle, "Contents", "Resources", "app"});
  return !dirWritable(pathExists(webApp) ? webApp : bundle);
}

bool dirWritable(const std::string& dir) {
  if (dir.empty()) return false;
  std::string probe = joinPath({dir, ".write-XXXXXX"});
  int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool samePath(const std::string& a, const std::string& b) {
  std::string formA = comparableForm(a);
  if (formA.empty()) return false;
  return equalFold(formA, comparableForm(b));
}
