#pragma once
// The installed version and how versions compare.

#include <string>

// The trimmed content of VERSION in the web application directory; the build
// version when it is missing, unreadable or blank.
std::string localVersion(const std::string& webAppDir);
