#pragma once
// Every place the launcher reads or writes, computed at the moment it is
// needed from the executable's path and the environment; nothing is cached.

#include <string>

inline constexpr const char* kBundleName = "VorkantaVux.app";
inline constexpr const char* kBundleExecutable = "VorkantaVux";
inline constexpr const char* kProductFolder = "Vorkanta Vux";

// The resources root for an executable directory: Contents/Resources when the
// directory is a bundle's "MacOS", else the directory itself.
std::string resolveRoot(const std::string& executableDir);

// The nearest of at most eight ancestors whose name ends in ".app" (any case)
// and which holds Contents/MacOS/VorkantaVux; empty when there is none.
std::string bundlePath(const std::string& path);

// HOME, else TMPDIR, else "/tmp".
std::string homeBase();
// HOME as it is, possibly empty.
std::string homeDir();

std::string homeInstall();     // <home base>/Desktop/VorkantaVux.app
std::string appDataDir();      // <home base>/Library/Application Support/Vorkanta Vux/data
std::string serverLogPath();   // beside the data directory: vux.log
std::string machineIdPath();   // beside the data directory: machine.id
std::string exitFlagPath();    // <data directory>/exit.flag
std::string updateDir();       // <HOME>/Library/Application Support/Vorkanta Vux/update
std::string updateLogPath();   // <HOME>/Library/Application Support/Vorkanta Vux/vux-update.log

std::string webAppDir(const std::string& resourcesRoot);  // <root>/app
std::string documentRoot(const std::string& webAppDir);   // <app>/public
std::string routerScript(const std::string& webAppDir);   // <app>/public/router.php
