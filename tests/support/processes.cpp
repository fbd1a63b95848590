/*
 * Finds processes by reading /proc: a numeric entry whose exe or cwd link points inside the given
 * folder is a match. killProcessesUnder repeats that scan and SIGKILLs the matches until none
 * remain or five seconds have passed.
 */
#include "support/processes.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Strict containment: "/t/a/x" is under "/t/a", but "/t/a" itself and "/t/ab/x" are not.
bool isUnder(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         path[dir.size()] == '/';
}

}  // namespace

std::vector<pid_t> processesUnder(const std::string& dir) {
  std::error_code ec;
  // The /proc links hold resolved paths, so the folder is canonicalized to match them, for example
  // when the temp folder sits behind a symlink. On error the given path is used as it is.
  std::string root = fs::weakly_canonical(dir, ec).string();
  if (ec) root = dir;
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(name));
    // The test process itself is skipped, since its own working directory may lie inside the
    // folder.
    if (pid == ::getpid()) continue;
    for (const char* link : {"exe", "cwd"}) {
      std::error_code linkError;
      std::string target = fs::read_symlink(entry.path() / link, linkError).string();
      // A link that cannot be read, such as one belonging to another user's process, is skipped.
      if (!linkError && isUnder(target, root)) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

void killProcessesUnder(const std::string& dir) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    auto pids = processesUnder(dir);
    // The folder is scanned again after every round, because a process started meanwhile may
    // appear only later. The deadline ends the loop even if some processes will not die.
    if (pids.empty() || std::chrono::steady_clock::now() > deadline) return;
    for (pid_t pid : pids) ::kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}
