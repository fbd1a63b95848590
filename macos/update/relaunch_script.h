#pragma once
// The bash script that swaps the new bundle in once the launcher is gone.

#include <string>

struct RelaunchPaths {
  std::string stage;      // <update directory>/VorkantaVux.app
  std::string dest;       // the update target
  std::string newBundle;  // found in the unpacked package
  std::string alt;        // VorkantaVux-new.app beside the update target
};

// The text between single quotes, each ' written as '\'': bash assigns it
// unchanged, whatever it holds.
std::string shellQuote(const std::string& text);

// macOS: ditto, xattr and open.
std::string macRelaunchScript(const RelaunchPaths& paths);

// Linux: cp -a for ditto, no attributes to clear, a detached start of the
// bundle's executable for open.
std::string linuxRelaunchScript(const RelaunchPaths& paths);

// The script for the system the launcher was built for.
std::string relaunchScript(const RelaunchPaths& paths);
