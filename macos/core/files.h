#pragma once
// Small file-system operations with their failures as returned values.

#include <string>
#include <sys/types.h>

#include "core/error.h"

// Creates the directory and its missing parents with mode 0755 (before the
// mask). Fails with the system's text naming the path.
Result<> makeDirs(const std::string& path);

// Writes the whole text, creating the file with `mode` or truncating it.
Result<> writeFile(const std::string& path, const std::string& content, mode_t mode = 0644);

// The whole content; fails when the file cannot be opened or read.
Result<std::string> readFile(const std::string& path);

// True when a status query on the path succeeds (links followed).
bool pathExists(const std::string& path);

// Removes a file or a whole tree; a missing path is not an error.
Result<> removeAll(const std::string& path);

// "what path: strerror(errno)".
Error systemError(const std::string& what, const std::string& path, int err);
