#include "server/php_discovery.h"

#include <sys/stat.h>

#include "core/files.h"
#include "core/path.h"

namespace {

// Links are followed, so a link to an interpreter elsewhere counts and a
// dangling one does not. Being executable is left for the start to find out.
bool qualifies(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

const std::vector<std::string>& systemPHPPlaces() {
#ifdef __APPLE__
  static const std::vector<std::string> places = {"/opt/homebrew/bin/php", "/usr/local/bin/php"};
#else
  static const std::vector<std::string> places = {"/usr/bin/php", "/usr/local/bin/php"};
#endif
  return places;
}

std::string writePHPIni(const std::string& dir) {
  std::string path = joinPath({dir, "php.ini"});
  (void)writeFile(path, kPHPIni, 0644);
  return path;
}

Result<PHPInterpreter> ensurePHP(const std::string& resourcesRoot) {
  return ensurePHP(resourcesRoot, systemPHPPlaces());
}

Result<PHPInterpreter> ensurePHP(const std::string& resourcesRoot,
                                 const std::vector<std::string>& systemPlaces) {
  for (const std::string& candidate : {joinPath({resourcesRoot, "php", "php"}),
                                       joinPath({resourcesRoot, "php", "bin", "php"})}) {
    // The ini goes beside the candidate as found, not beside a link's target.
    if (qualifies(candidate)) return PHPInterpreter{candidate, writePHPIni(parentPath(candidate))};
  }
  for (const std::string& candidate : systemPlaces) {
    if (qualifies(candidate)) return PHPInterpreter{candidate, ""};
  }
  return fail("βάλε το php μέσα στο Resources/php του .app");
}
