#pragma once
// What the launch mode decides: the window's title and its start page.

#include <string>

#include "core/command_line.h"

// "Vorkanta Vux " and the installed version for kiosk; the fixed "Online" and
// "Studio" titles for the others.
std::string windowTitle(LaunchMode mode, const std::string& webAppDir);

// The base URL (ending in "/") followed by the mode's page path.
std::string startPage(LaunchMode mode, const std::string& baseUrl);
