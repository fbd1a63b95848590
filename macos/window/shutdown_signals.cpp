#include "window/shutdown_signals.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#ifdef __linux__
#include <sys/auxv.h>
#endif

extern char** environ;

namespace {

enum class Phase { starting, window, stopping };

std::atomic<Phase> phase{Phase::starting};
std::atomic<pid_t> serverPid{0};
std::atomic<bool> dying{false};
// Written once by the main thread before `phase` becomes window, read only
// after the signal thread has seen that.
std::function<void()> stopRequest;
// Never destroyed: a joinable std::thread at exit() would end the process
// with std::terminate when a fatal dialog exits while the thread still waits.
std::thread* taker = nullptr;

// The signals taken, fixed before the thread starts. One that the launcher
// was started with ignored (nohup, a shell's background job) stays ignored.
sigset_t takenSet;
// One of them, sent to the thread itself to wake it for stopping.
int wakeSignal = 0;

bool inheritedIgnored(int sig) {
  struct sigaction current {};
  return ::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Kills the server, then lets the signal do what it does by default.
[[noreturn]] void endBySignal(int sig) {
  dying = true;
  if (pid_t server = serverPid.load(); server > 0) ::kill(server, SIGKILL);
  std::signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::raise(sig);
  // Pending for this thread now; unblocking delivers it.
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::_Exit(128 + sig);
}

void takeSignals() {
  for (;;) {
    int sig = 0;
    if (::sigwait(&takenSet, &sig) != 0) continue;
    switch (phase.load()) {
      case Phase::starting:
        endBySignal(sig);
      case Phase::window:
        stopRequest();
        break;
      case Phase::stopping:
        return;
    }
  }
}

}  // namespace

void startShutdownSignals(char** argv) {
  if (taker) return;
  sigemptyset(&takenSet);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    if (inheritedIgnored(sig)) continue;
    sigaddset(&takenSet, sig);
    if (!wakeSignal) wakeSignal = sig;
  }
  if (!wakeSignal) return;
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &takenSet, &before);
  (void)argv;
#ifdef __linux__
  bool blockedFromStart = true;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    if (sigismember(&takenSet, sig) && !sigismember(&before, sig)) blockedFromStart = false;
  }
  // The same path, words and environment, so the new image cannot tell; if
  // exec fails, go on with the threads as they are.
  auto execfn = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (!blockedFromStart && execfn && argv) ::execve(execfn, argv, environ);
#endif
  taker = new std::thread(takeSignals);
}

void noteServerStarted(pid_t server) {
  serverPid = server;
  // A signal taken between the server's start and this note found no pid to
  // kill; the process is ending, so the server goes here.
  if (dying) ::kill(server, SIGKILL);
}

void handShutdownTo(std::function<void()> requestStop) {
  stopRequest = std::move(requestStop);
  phase = Phase::window;
}

void stopShutdownSignals() {
  if (!taker || !taker->joinable()) return;
  phase = Phase::stopping;
  ::pthread_kill(taker->native_handle(), wakeSignal);
  taker->join();
}
