#include "window/shutdown_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

enum class Phase { starting, window, stopping };

std::atomic<Phase> phase{Phase::starting};
std::atomic<pid_t> serverPid{0};
std::atomic<bool> dying{false};
// True while the signal thread may be inside stopRequest.
std::atomic<bool> requesting{false};
// Written once by the main thread before `phase` becomes window, read only
// after the signal thread has seen that.
std::function<void()> stopRequest;

// The signals taken, fixed before the thread starts. One that the launcher
// was started with ignored (nohup, a shell's background job) stays ignored.
sigset_t takenSet;
bool taking = false;
// The signal thread. It runs until the process ends, so that passing a
// signal on to it is always safe.
std::atomic<pthread_t> taker;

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
    if (phase.load() == Phase::starting) endBySignal(sig);
    // Announced before phase is read again: stopShutdownSignals changes
    // phase first and reads this second, so one of the two sees the other.
    requesting = true;
    if (phase.load() == Phase::window) stopRequest();
    requesting = false;
    requesting.notify_all();
  }
}

// Libraries loaded with the launcher (WebKit's JavaScript engine) start
// threads before main, which block nothing. The kernel may pick such a
// thread for a signal meant for the process, and by default the signal
// would end the process there and then. This handler, run only in such a
// thread, passes the signal on to the signal thread and does nothing else.
void passOn(int sig) {
  int saved = errno;
  ::pthread_kill(taker.load(), sig);
  errno = saved;
}

}  // namespace

void startShutdownSignals() {
  if (taking) return;
  taking = true;
  sigemptyset(&takenSet);
  bool any = false;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    if (inheritedIgnored(sig)) continue;
    sigaddset(&takenSet, sig);
    any = true;
  }
  if (!any) return;
  ::pthread_sigmask(SIG_BLOCK, &takenSet, nullptr);
  std::thread thread(takeSignals);
  taker = thread.native_handle();
  thread.detach();

  struct sigaction pass {};
  pass.sa_handler = passOn;
  pass.sa_flags = SA_RESTART;
  sigfillset(&pass.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    if (sigismember(&takenSet, sig)) ::sigaction(sig, &pass, nullptr);
  }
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
  phase = Phase::stopping;
  requesting.wait(true);
}
