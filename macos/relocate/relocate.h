#pragma once
// Moving the bundle out of a place where it cannot live: a fresh copy at the
// home install location, opened in place of this process.

#include <cstdlib>
#include <string>

#include "core/error.h"
#include "platform/tools.h"

// How the process ends once the copy has been opened; tests record it instead.
using EndProcess = void (*)(int status);

// Copies the bundle `source` to `destination` through a staging copy beside
// it ("<destination>.new"), replacing whatever stood there, and clears the
// copy's extended attributes. Fails with the copier's or the file system's
// text, or "το πακέτο δεν είναι έγκυρη εφαρμογή" when the copy holds no
// launcher; no staging copy is left behind either way.
Result<> copyAppFresh(const std::string& source, const std::string& destination,
                      Tools& tools = ::tools());

// When the bundle holding the resolved executable is locked and is not the
// home install location itself: copies it there, opens the copy and ends the
// process with status 0. Returns when nothing needs to move; fails when the
// copy or the open fails.
Result<> relocateIfNeeded(const std::string& resolvedExecutable, Tools& tools = ::tools(),
                          EndProcess endProcess = std::exit);

// The start-up step: relocateIfNeeded unless VUX_SKIP_RELOCATE is exactly
// "1"; a failure goes to the update log as "relocate: <text>" and start-up
// goes on.
void relocateStep(const std::string& resolvedExecutable, Tools& tools = ::tools(),
                  EndProcess endProcess = std::exit);
