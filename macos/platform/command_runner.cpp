/*
 * Runs external programs with posix_spawnp behind a replaceable CommandRunner. spawn sets stdin to
 * /dev/null, routes output by mode and resets signals. run, output and combinedOutput then wait
 * for the child, while start records its pid so that each later spawn can reap it without
 * blocking. ScopedCommandRunner swaps the process-wide runner.
 */
#include "platform/command_runner.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

RealCommandRunner realRunner;
// current starts at the real runner, and commandRunner() returns whatever it points to.
CommandRunner* current = &realRunner;

// Children started without waiting, reaped once they have ended.
std::vector<pid_t> started;

std::string describe(const Command& cmd) { return cmd.program; }

// The outcome of a wait status as text naming the program.
std::optional<Error> statusError(const Command& cmd, int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return std::nullopt;
    return Error{describe(cmd) + ": exit status " + std::to_string(WEXITSTATUS(status))};
  }
  if (WIFSIGNALED(status)) {
    return Error{describe(cmd) + ": killed by signal " + std::to_string(WTERMSIG(status))};
  }
  return Error{describe(cmd) + ": ended abnormally"};
}

// null discards both streams, pipe captures stdout only, pipeWithStderr sends both into one pipe,
// and fd sends both to cmd.outputFd or to /dev/null.
enum class Stdout { null, pipe, pipeWithStderr, fd };

struct Spawned {
  pid_t pid = -1;
  int readFd = -1;
};

Result<Spawned> spawn(const Command& cmd, Stdout mode) {
  reapStartedChildren();
  int pipeFds[2] = {-1, -1};
  if (mode == Stdout::pipe || mode == Stdout::pipeWithStderr) {
    // O_CLOEXEC keeps the pipe ends out of the child, except for copies dup2 puts on 1 or 2, which
    // lose close-on-exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
      return fail(describe(cmd) + ": pipe: " + std::strerror(errno));
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  switch (mode) {
    case Stdout::null:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      break;
    case Stdout::pipe:
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      break;
    case Stdout::pipeWithStderr:
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
      break;
    case Stdout::fd:
      if (cmd.outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, cmd.outputFd, 1);
        posix_spawn_file_actions_adddup2(&actions, cmd.outputFd, 2);
      } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      }
      break;
  }
  // A non-portable extension: the child starts in workDir while the launcher's own directory is
  // left as it is.
  if (!cmd.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, cmd.workDir.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling and no blocked signals,
  // whatever the launcher's signal thread has set up for itself.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
  // newSession only takes effect where the platform defines POSIX_SPAWN_SETSID; elsewhere it is
  // ignored.
  if (cmd.newSession) flags |= POSIX_SPAWN_SETSID;
#endif
  posix_spawnattr_setflags(&attr, flags);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(cmd.program.c_str()));
  for (const std::string& a : cmd.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // With no cmd.env the child inherits environ, while an empty vector gives it an empty
  // environment.
  if (cmd.env) {
    for (const std::string& e : *cmd.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }

  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, cmd.program.c_str(), &actions, &attr, argv.data(),
                          cmd.env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent closes its write end so that readAll sees end of file once the child's copies are
  // closed.
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  // posix_spawnp returns the error number instead of setting errno, hence strerror(rc).
  if (rc != 0) {
    if (pipeFds[0] >= 0) ::close(pipeFds[0]);
    return fail(describe(cmd) + ": cannot start: " + std::strerror(rc));
  }
  return Spawned{pid, pipeFds[0]};
}

// Reads until end of file or an error other than EINTR, then closes fd; on error it returns what
// was read so far.
std::string readAll(int fd) {
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(fd);
  return text;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

Result<> RealCommandRunner::run(const Command& cmd) {
  auto child = spawn(cmd, Stdout::null);
  if (!child) return std::unexpected(child.error());
  if (auto err = statusError(cmd, waitFor(child->pid))) return std::unexpected(*err);
  return {};
}

Result<std::string> RealCommandRunner::output(const Command& cmd) {
  auto child = spawn(cmd, Stdout::pipe);
  if (!child) return std::unexpected(child.error());
  // The whole output is read before the wait, so a child that fills the pipe cannot block while
  // the parent waits.
  std::string text = readAll(child->readFd);
  if (auto err = statusError(cmd, waitFor(child->pid))) return std::unexpected(*err);
  return text;
}

CommandOutput RealCommandRunner::combinedOutput(const Command& cmd) {
  auto child = spawn(cmd, Stdout::pipeWithStderr);
  if (!child) return {"", child.error()};
  std::string text = readAll(child->readFd);
  return {std::move(text), statusError(cmd, waitFor(child->pid))};
}

Result<pid_t> RealCommandRunner::start(const Command& cmd) {
  auto child = spawn(cmd, Stdout::fd);
  if (!child) return std::unexpected(child.error());
  started.push_back(child->pid);
  return child->pid;
}

void reapStartedChildren() {
  std::erase_if(started, [](pid_t pid) {
    int status;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    // A pid is forgotten once it is reaped, or on ECHILD when it is no longer this process's
    // child; a running child gives 0 and stays.
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

CommandRunner& commandRunner() { return *current; }

// Scopes nest: each restores the runner that was current when it was made, so they must be
// destroyed in reverse order.
ScopedCommandRunner::ScopedCommandRunner(CommandRunner& runner) : previous_(current) {
  current = &runner;
}
ScopedCommandRunner::~ScopedCommandRunner() { current = previous_; }
