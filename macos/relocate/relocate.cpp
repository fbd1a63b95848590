/*
 * Moves the launcher bundle out of a locked place. relocateStep checks the environment,
 * relocateIfNeeded decides whether a move is needed, and copyAppFresh builds the copy in a staging
 * folder beside the destination before moving it into place. endProcess runs only after both the
 * copy and the open succeed, so any failure leaves this process running where it is.
 */
#include "relocate/relocate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/locations.h"
#include "core/path.h"
#include "core/update_log.h"
#include "relocate/locked_location.h"

Result<> copyAppFresh(const std::string& source, const std::string& destination, Tools& tools) {
  if (auto made = makeDirs(parentPath(destination)); !made) return made;
  // The staging copy sits in the destination's parent, so the later rename stays within one
  // folder. A leftover staging copy is removed first.
  std::string staging = destination + ".new";
  (void)removeAll(staging);

  if (auto copied = tools.copyBundle(source, staging); !copied) {
    (void)removeAll(staging);
    return copied;
  }
  // A copy without the launcher executable is thrown away before the old destination is touched.
  if (!pathExists(joinPath({staging, "Contents", "MacOS", kBundleExecutable}))) {
    (void)removeAll(staging);
    return fail("το πακέτο δεν είναι έγκυρη εφαρμογή");
  }

  (void)removeAll(destination);
  // When rename fails, the staging copy is copied over whatever remains. The rename error is
  // returned only if that copy fails too.
  if (std::rename(staging.c_str(), destination.c_str()) != 0) {
    int err = errno;
    // Usually an old copy that would not go away: copy over what is left.
    Error renameError{"rename " + staging + " " + destination + ": " + std::strerror(err)};
    auto copied = tools.copyBundle(staging, destination);
    (void)removeAll(staging);
    if (!copied) return std::unexpected(renameError);
  }
  tools.clearAttributes(destination);
  return {};
}

Result<> relocateIfNeeded(const std::string& resolvedExecutable, Tools& tools,
                          EndProcess endProcess) {
  std::string bundle = bundlePath(resolvedExecutable);
  // An executable outside any bundle gives an empty bundle path, and nothing moves.
  if (bundle.empty() || !isLockedLocation(bundle)) return {};
  std::string home = homeInstall();
  // A locked home install location has nowhere better to go: it runs in place.
  if (samePath(bundle, home)) return {};
  if (auto copied = copyAppFresh(bundle, home, tools); !copied) return copied;
  if (auto opened = tools.openBundle(home, kBundleExecutable); !opened) return opened;
  // The default std::exit never returns; a replacement that does return makes this call report
  // success.
  endProcess(0);
  return {};
}

void relocateStep(const std::string& resolvedExecutable, Tools& tools, EndProcess endProcess) {
  const char* skip = std::getenv("VUX_SKIP_RELOCATE");
  if (skip && std::string_view(skip) == "1") return;
  if (auto relocated = relocateIfNeeded(resolvedExecutable, tools, endProcess); !relocated) {
    logf("relocate: %s", relocated.error().message.c_str());
  }
}
