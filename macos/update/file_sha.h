#pragma once
// The SHA-256 of a file, read piece by piece.

#include <string>

#include "core/error.h"

// 64 lowercase hexadecimal digits. Fails with the system's text when the
// file cannot be opened or read.
Result<std::string> fileSHA(const std::string& path);
