/*
 * A CommandRunner for tests. Each call appends its kind and command to calls_, takes the next
 * canned result from a queue, and turns it into the return value of run, output, combinedOutput or
 * start, so a test can script failures and read back the exact commands.
 */
#include "support/recording_runner.h"

CannedResult RecordingRunner::next(const std::string& way, const Command& cmd) {
  calls_.push_back({way, cmd});
  // With the queue empty, a default CannedResult is used: empty text, status 0, and startable.
  if (answers_.empty()) return {};
  CannedResult r = std::move(answers_.front());
  answers_.pop_front();
  return r;
}

namespace {
std::optional<Error> failureOf(const Command& cmd, const CannedResult& r) {
  // cannotStart is checked before the exit status, so it wins when both are set.
  if (r.cannotStart) return Error{cmd.program + ": cannot start: No such file or directory"};
  if (r.exitStatus != 0) return Error{cmd.program + ": exit status " + std::to_string(r.exitStatus)};
  return std::nullopt;
}
}  // namespace

Result<> RecordingRunner::run(const Command& cmd) {
  auto r = next("run", cmd);
  if (auto err = failureOf(cmd, r)) return std::unexpected(*err);
  return {};
}

Result<std::string> RecordingRunner::output(const Command& cmd) {
  auto r = next("output", cmd);
  if (auto err = failureOf(cmd, r)) return std::unexpected(*err);
  return r.text;
}

CommandOutput RecordingRunner::combinedOutput(const Command& cmd) {
  auto r = next("combined", cmd);
  // A command that cannot start yields empty output even when text was scripted, and the failure
  // travels alongside the output rather than replacing it.
  return {r.cannotStart ? "" : r.text, failureOf(cmd, r)};
}

Result<pid_t> RecordingRunner::start(const Command& cmd) {
  auto r = next("start", cmd);
  if (auto err = failureOf(cmd, r)) return std::unexpected(*err);
  // Nothing is launched; every successful start reports the same fixed pid.
  return 424242;
}
