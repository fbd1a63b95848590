#include "update/version.h"

#include "core/files.h"
#include "core/path.h"
#include "core/version.h"

std::string localVersion(const std::string& webAppDir) {
  auto content = readFile(joinPath({webAppDir, "VERSION"}));
  if (!content) return kBuildVersion;
  std::string version = trimSpace(*content);
  return version.empty() ? kBuildVersion : version;
}
