/*
 * Runs a test body in a forked child stripped of root and reports the child's exit status.
 */
#include "support/unprivileged.h"

#include <cstdio>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

int runUnprivileged(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(255);
      }
    }
    // _exit: the child must not run the test framework's exit handlers.
    ::_exit(body() & 0xFF);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  // Exit status 255 marks a failed drop, so a body returning 255, or -1 masked to 255, also reads
  // as -1.
  if (WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}
