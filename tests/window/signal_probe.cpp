// Start-up around the shutdown signals, for their tests: takes the signals,
// starts a stand-in server (sleep 60) and prints its pid. With "window" it
// then acts as if a window existed and says "window": each signal prints
// "stop", and the line "close" on standard input stops the signal thread
// ("closed"), after which "exit" ends the probe with status 0.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/command_runner.h"
#include "window/shutdown_signals.h"

namespace {

// Like the libraries the launcher links, a thread started before main, which
// blocks no signal.
const bool earlyThread = [] {
  std::thread([] {
    for (;;) ::pause();
  }).detach();
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  startShutdownSignals();
  auto server = commandRunner().start({"sleep", {"60"}});
  if (!server) return 3;
  noteServerStarted(*server);
  std::printf("%d\n", static_cast<int>(*server));
  std::fflush(stdout);
  if (argc < 2 || std::strcmp(argv[1], "window") != 0) {
    for (;;) ::pause();
  }
  handShutdownTo([] { (void)!::write(1, "stop\n", 5); });
  std::printf("window\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "close") {
      stopShutdownSignals();
      std::printf("closed\n");
      std::fflush(stdout);
    } else if (line == "exit") {
      return 0;
    }
  }
  return 4;
}
