#include "window/exit_flag_watcher.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "core/files.h"

void removeExitFlag(const std::string& flagPath) {
  // A plain remove, like the page's own unlink: files and empty directories.
  (void)std::remove(flagPath.c_str());
}

ExitFlagWatcher::ExitFlagWatcher(std::string flagPath, std::function<void()> found)
    : flagPath_(std::move(flagPath)), found_(std::move(found)) {
  int fds[2];
  if (::pipe(fds) == 0) {
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
  thread_ = std::thread([this] { watch(); });
}

ExitFlagWatcher::~ExitFlagWatcher() {
  stop();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void ExitFlagWatcher::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  if (wakeWrite_ >= 0) {
    char byte = 0;
    while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  thread_.join();
}

void ExitFlagWatcher::watch() {
  for (;;) {
    // The pause doubles as the wait for stop(): a byte on the pipe ends it.
    pollfd wake{wakeRead_, POLLIN, 0};
    (void)::poll(&wake, wakeRead_ >= 0 ? 1 : 0, kExitFlagPollMs);
    if (stopping_) return;
    if (!pathExists(flagPath_)) continue;
    removeExitFlag(flagPath_);
    found_();
    return;
  }
}
