#pragma once
// Watches for the exit flag the page writes when it wants the window closed.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

inline constexpr int kExitFlagPollMs = 400;

// Removes the flag before the page loads, so that one left over from an
// earlier run does not close the new window; a failure is ignored.
void removeExitFlag(const std::string& flagPath);

// A thread that looks for the flag every 400 ms. On finding it (a directory
// of that name counts) it removes it, calls `found` once on its own thread
// and ends.
class ExitFlagWatcher {
 public:
  ExitFlagWatcher(std::string flagPath, std::function<void()> found);
  ~ExitFlagWatcher();
  ExitFlagWatcher(const ExitFlagWatcher&) = delete;
  ExitFlagWatcher& operator=(const ExitFlagWatcher&) = delete;

  // Wakes the thread and waits for it to end; `found` is never called once
  // this has returned.
  void stop();

 private:
  void watch();

  std::string flagPath_;
  std::function<void()> found_;
  std::atomic<bool> stopping_{false};
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::thread thread_;
};
