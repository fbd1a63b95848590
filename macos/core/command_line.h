#pragma once
// The words on the command line: a launch mode and the "noupdate" option.

#include <string>
#include <vector>

enum class LaunchMode { kiosk, web, studio };

struct LaunchOptions {
  LaunchMode mode = LaunchMode::kiosk;
  bool skipUpdate = false;
};

// Reads every word after the program's name; unknown words are ignored.
LaunchOptions readCommandLine(int argc, const char* const* argv);
LaunchOptions readCommandLine(const std::vector<std::string>& words);
