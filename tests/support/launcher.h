#pragma once
// Running the built launcher end to end: a temporary bundle, a home folder,
// a fake zenity first on PATH, and the process's exit status.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/temp_dir.h"

// Lays out NAME (e.g. "X.app") under `parent`: Contents/MacOS/VorkantaVux (a
// copy of the built launcher) and, unless `withApp` is false, a copy of the
// development application in Contents/Resources/app. Returns the bundle path.
std::string makeTestBundle(const std::string& parent, const std::string& name, bool withApp = true);

// A fake zenity in its own bin folder, recording into `dir`.
struct FakeZenity {
  explicit FakeZenity(const std::string& dir);
  std::string dir;     // FAKE_ZENITY_DIR
  std::string binDir;  // put first on PATH
  // Every call so far, each as its argument list.
  std::vector<std::vector<std::string>> calls() const;
  void answer(const std::string& file, const std::string& content) const;
};

struct LaunchEnv {
  std::string home;
  std::optional<FakeZenity> zenity;
  bool skipRelocate = true;
  std::map<std::string, std::optional<std::string>> extra;  // nullopt: unset
};

// Starts the executable with `args` in the environment given (the test's
// own, changed as `env` says). Output goes to `logFile` when given.
pid_t startLauncher(const std::string& exe, const std::vector<std::string>& args,
                    const LaunchEnv& env, const std::string& logFile = "");

// The exit status, or -1 when it has not ended within `seconds` (it is then
// killed), or 128+signal when a signal ended it.
int waitExit(pid_t pid, double seconds);

// Polls until `done` holds or `seconds` pass; returns whether it held.
bool eventually(double seconds, const std::function<bool()>& done);
