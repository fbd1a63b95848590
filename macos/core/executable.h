#pragma once
// Where the running launcher lives.

#include <string>

#include "core/error.h"

struct ExecutableLocation {
  std::string path;      // absolute, links kept: as the process was started
  std::string resolved;  // every link resolved; empty when that failed
  std::string dir;       // parent of `resolved` ("." when it is empty)
};

// The reported path made absolute against the start directory (a leading
// "./" dropped). Fails with "Δεν βρέθηκε το πρόγραμμα." when the path is
// empty, or relative while the start directory is unknown.
Result<std::string> absoluteExecutablePath(const std::string& reported, const std::string& startDir);

// The running executable's path, links resolved as far as they resolve.
Result<ExecutableLocation> locateExecutable();

// The executable path without resolving links; empty when unknown.
std::string executablePath();
