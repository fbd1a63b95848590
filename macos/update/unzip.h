#pragma once
// Unpacking the package: ditto on macOS, libarchive in-process on Linux.
// Either way the entries are checked first, so nothing lands outside the
// directory.

#include <string>

#include "core/error.h"

// Makes the directory and unpacks the zip archive into it with the build's
// system's way. Fails with the directory's error, an unsafe entry's error
// (nothing unpacked), or "ditto: %s\n%s" with what went wrong and the
// unpacker's own words.
Result<> unzipDitto(const std::string& archive, const std::string& dir);

// macOS: "/usr/bin/ditto -x -k ARCHIVE DIR" through the command runner.
Result<> unzipWithDitto(const std::string& archive, const std::string& dir);

// Linux: libarchive, refusing to write through a symbolic link.
Result<> unzipInProcess(const std::string& archive, const std::string& dir);
