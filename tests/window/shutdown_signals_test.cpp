#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/launcher.h"

namespace {

// The probe as a child with pipes to its standard input and output.
struct Probe {
  pid_t pid = -1;
  pid_t server = -1;
  int in = -1;
  int out = -1;

  // With `ignored` set to SIG_IGN, as nohup would.
  explicit Probe(const char* mode = nullptr, int ignored = 0) {
    // A probe that died must fail the test, not end it on a write.
    std::signal(SIGPIPE, SIG_IGN);
    int toProbe[2], fromProbe[2];
    if (::pipe(toProbe) != 0 || ::pipe(fromProbe) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      std::signal(SIGPIPE, SIG_DFL);
      if (ignored) std::signal(ignored, SIG_IGN);
      ::dup2(toProbe[0], 0);
      ::dup2(fromProbe[1], 1);
      // Only the probe holds the pipes, not its stand-in server.
      for (int fd : {toProbe[0], toProbe[1], fromProbe[0], fromProbe[1]}) ::close(fd);
      ::execl(SIGNAL_PROBE, SIGNAL_PROBE, mode, nullptr);
      ::_exit(127);
    }
    ::close(toProbe[0]);
    ::close(fromProbe[1]);
    in = toProbe[1];
    out = fromProbe[0];
    std::string first = line();
    if (!first.empty()) server = std::stoi(first);
  }
  ~Probe() {
    if (pid > 0) waitExit(pid, 0);
    if (server > 0) ::kill(server, SIGKILL);
    ::close(in);
    ::close(out);
  }

  std::string line() {
    std::string text;
    char c;
    while (::read(out, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  void say(const std::string& text) { (void)!::write(in, (text + "\n").data(), text.size() + 1); }
  int exitStatus() {
    int status = waitExit(pid, 10);
    pid = -1;
    return status;
  }
};

// True once the process is gone or only a zombie waiting for a reaper.
bool processGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  if (!(stat >> pidField >> name >> state)) return true;
  return state == "Z" || state == "X";
}

}  // namespace

// Before there is a window, a signal ends the launcher as it would have, and
// the server goes with it.
TEST(ShutdownSignals, BeforeTheWindowTheServerGoesToo) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    Probe probe;
    ASSERT_GT(probe.server, 0);
    EXPECT_FALSE(processGone(probe.server));
    ::kill(probe.pid, sig);
    EXPECT_EQ(probe.exitStatus(), 128 + sig);
    EXPECT_TRUE(eventually(5, [&] { return processGone(probe.server); }));
  }
}

// With a window, every signal becomes a request to stop the event loop, and
// none reaches the window once the signal thread has been stopped.
TEST(ShutdownSignals, WithAWindowEachSignalIsAStopRequest) {
  Probe probe("window");
  ASSERT_GT(probe.server, 0);
  ASSERT_EQ(probe.line(), "window");
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGTERM}) {
    ::kill(probe.pid, sig);
    EXPECT_EQ(probe.line(), "stop") << sig;
  }
  probe.say("close");
  EXPECT_EQ(probe.line(), "closed");
  ::kill(probe.pid, SIGTERM);
  probe.say("exit");
  EXPECT_EQ(probe.line(), "");  // no "stop" before the end
  EXPECT_EQ(probe.exitStatus(), 0);
}

TEST(ShutdownSignals, ASignalIgnoredAtStartStaysIgnored) {
  Probe probe(nullptr, SIGHUP);
  ASSERT_GT(probe.server, 0);
  ::kill(probe.pid, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(processGone(probe.pid));
  EXPECT_FALSE(processGone(probe.server));
  ::kill(probe.pid, SIGTERM);
  EXPECT_EQ(probe.exitStatus(), 128 + SIGTERM);
  EXPECT_TRUE(eventually(5, [&] { return processGone(probe.server); }));
}
