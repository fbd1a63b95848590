#pragma once
// Handing over to the relaunch script: where the new bundle goes, and the
// script that puts it there once this launcher has ended.

#include <string>

#include "core/error.h"
#include "relocate/relocate.h"

// The home install location for an empty path or a bundle in a locked
// location; the bundle itself otherwise.
std::string updateTarget(const std::string& bundle);

// The update target for the running executable (its path as started, links
// kept): its bundle's target, else the home install location.
std::string runningUpdateTarget();

// Makes the target's folder and the update directory, writes relaunch.sh
// (0755) and starts it detached under /bin/bash. Fails with the file
// system's or the command runner's text.
Result<> startRelaunchScript(const std::string& newBundle, const std::string& target);

// startRelaunchScript, then the end of the process with status 0 at once:
// nothing else runs, nothing is closed. Returns only its error (or, when a
// test's endProcess returns, nothing).
Result<> relaunchApp(const std::string& newBundle, const std::string& target,
                     EndProcess endProcess = std::_Exit);

// The installation steps: relaunchApp to runningUpdateTarget(). Fails with
// "δεν μπόρεσε να εγκατασταθεί η νέα έκδοση:\n" and relaunchApp's text.
Result<> installUpdate(const std::string& newBundle, EndProcess endProcess = std::_Exit);
