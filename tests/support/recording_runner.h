#pragma once
// A command runner that records every call and answers from a script of
// canned results, for checking exact argument lists without running tools.

#include <deque>
#include <string>
#include <vector>

#include "platform/command_runner.h"

struct RecordedCall {
  std::string way;  // "run", "output", "combined", "start"
  Command command;
};

struct CannedResult {
  std::string text;   // standard output (and error, for combined)
  int exitStatus = 0;  // other than 0: the run fails
  bool cannotStart = false;
};

class RecordingRunner : public CommandRunner {
 public:
  // Answers the next calls in order; once used up, every call succeeds with
  // empty output.
  void answer(CannedResult result) { answers_.push_back(std::move(result)); }
  const std::vector<RecordedCall>& calls() const { return calls_; }

  Result<> run(const Command& cmd) override;
  Result<std::string> output(const Command& cmd) override;
  CommandOutput combinedOutput(const Command& cmd) override;
  Result<pid_t> start(const Command& cmd) override;

 private:
  CannedResult next(const std::string& way, const Command& cmd);
  std::deque<CannedResult> answers_;
  std::vector<RecordedCall> calls_;
};

// Installs a RecordingRunner as the process-wide runner for its scope.
struct RecordingScope {
  RecordingRunner runner;
  ScopedCommandRunner scope{runner};
};
