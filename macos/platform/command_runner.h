#pragma once
// Runs programs as child processes: an argument list, never a shell.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/error.h"

struct Command {
  std::string program;                          // absolute, or looked up in PATH
  std::vector<std::string> args;                // after the program's name
  std::string workDir;                          // empty: the launcher's own
  std::optional<std::vector<std::string>> env;  // "NAME=value"; none: inherited
  int outputFd = -1;  // standard output and error of a started child; -1: null device
  bool newSession = false;  // a started child leaves the launcher's session (setsid)
};

// The text a run produced together with how it ended.
struct CommandOutput {
  std::string text;
  std::optional<Error> failure;  // could not start, or exit status other than 0
};

struct CommandRunner {
  virtual ~CommandRunner() = default;
  // Runs and waits; output is discarded. Fails unless the exit status is 0.
  virtual Result<> run(const Command& cmd) = 0;
  // Runs and waits; returns standard output. Fails unless the status is 0.
  virtual Result<std::string> output(const Command& cmd) = 0;
  // Runs and waits; standard output and error together, and the outcome.
  virtual CommandOutput combinedOutput(const Command& cmd) = 0;
  // Starts and returns at once with the child's process id. Standard input
  // is the null device. Children that end are reaped by later calls.
  virtual Result<pid_t> start(const Command& cmd) = 0;
};

// posix_spawn underneath.
struct RealCommandRunner : CommandRunner {
  Result<> run(const Command& cmd) override;
  Result<std::string> output(const Command& cmd) override;
  CommandOutput combinedOutput(const Command& cmd) override;
  Result<pid_t> start(const Command& cmd) override;
};

// The runner every caller uses; the real one unless a test has replaced it.
CommandRunner& commandRunner();

// Replaces the process-wide runner for its own scope.
class ScopedCommandRunner {
 public:
  explicit ScopedCommandRunner(CommandRunner& runner);
  ~ScopedCommandRunner();
  ScopedCommandRunner(const ScopedCommandRunner&) = delete;
  ScopedCommandRunner& operator=(const ScopedCommandRunner&) = delete;

 private:
  CommandRunner* previous_;
};

// Reaps every child started without waiting that has ended by now.
void reapStartedChildren();
