#pragma once

#include <string>
#include <string_view>

// The text escaped for use between double quotes in an AppleScript string
// literal: backslashes doubled first, then each double quote preceded by a
// backslash. Nothing else changes.
std::string appleQuote(std::string_view text);
