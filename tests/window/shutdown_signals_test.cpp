#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>

#include "support/launcher.h"
#include "window/shutdown_signals.h"

TEST(ShutdownSignals, EachSignalBecomesAStopRequestOnceTheWindowExists) {
  startShutdownSignals();
  std::atomic<int> requests{0};
  std::atomic<bool> onSignalThread{true};
  std::thread::id mainThread = std::this_thread::get_id();
  handShutdownTo([&] {
    if (std::this_thread::get_id() == mainThread) onSignalThread = false;
    ++requests;
  });
  int expected = 0;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    ::kill(::getpid(), sig);
    ++expected;
    EXPECT_TRUE(eventually(5, [&] { return requests == expected; })) << sig;
  }
  EXPECT_TRUE(onSignalThread);
  stopShutdownSignals();
  // Later signals wait, blocked, and no longer reach the window.
  ::kill(::getpid(), SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(requests, expected);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_TRUE(sigismember(&pending, SIGTERM));
}
