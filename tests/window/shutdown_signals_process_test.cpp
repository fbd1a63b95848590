#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/launcher.h"

namespace {

struct Probe {
  pid_t pid = -1;
  pid_t server = -1;
};

// Starts the probe with `ignored` set to SIG_IGN, as nohup would, and reads
// the pid of its server.
Probe startProbe(int ignored = 0) {
  int out[2];
  if (::pipe(out) != 0) return {};
  Probe probe;
  probe.pid = ::fork();
  if (probe.pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (ignored) std::signal(ignored, SIG_IGN);
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl(SIGNAL_PROBE, SIGNAL_PROBE, nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  if (!line.empty()) probe.server = std::stoi(line);
  return probe;
}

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
    Probe probe = startProbe();
    ASSERT_GT(probe.server, 0);
    EXPECT_FALSE(processGone(probe.server));
    ::kill(probe.pid, sig);
    EXPECT_EQ(waitExit(probe.pid, 10), 128 + sig);
    EXPECT_TRUE(eventually(5, [&] { return processGone(probe.server); }));
  }
}

TEST(ShutdownSignals, ASignalIgnoredAtStartStaysIgnored) {
  Probe probe = startProbe(SIGHUP);
  ASSERT_GT(probe.server, 0);
  ::kill(probe.pid, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(processGone(probe.pid));
  EXPECT_FALSE(processGone(probe.server));
  ::kill(probe.pid, SIGTERM);
  EXPECT_EQ(waitExit(probe.pid, 10), 128 + SIGTERM);
  EXPECT_TRUE(eventually(5, [&] { return processGone(probe.server); }));
}
