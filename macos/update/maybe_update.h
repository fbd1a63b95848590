#pragma once
// The update step of start-up: check, ask, fetch, and hand over.

#include <cstdlib>
#include <string>

#include "core/error.h"
#include "relocate/relocate.h"
#include "update/update_server.h"

// Nothing when no newer version is announced or the user declines; does not
// return when the new version is being installed (endProcess ends the
// process with status 0). Any failure of the check, the package or the
// hand-over comes back as an error whose text the user is shown.
Result<> maybeUpdate(const std::string& webAppDir, const UpdateServer& server = updateServer(),
                     EndProcess endProcess = std::_Exit);

// The start-up step: maybeUpdate; a failure goes to the update log as
// "update: <text>" and is told in a dialog, then start-up goes on.
void updateStep(const std::string& webAppDir, const UpdateServer& server = updateServer(),
                EndProcess endProcess = std::_Exit);
