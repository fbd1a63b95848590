// Start-up up to a running server, for the signal tests: takes the shutdown
// signals, starts a stand-in server (sleep 60), prints its pid and waits.
#include <cstdio>
#include <unistd.h>

#include "platform/command_runner.h"
#include "window/shutdown_signals.h"

int main() {
  startShutdownSignals();
  auto server = commandRunner().start({"sleep", {"60"}});
  if (!server) return 3;
  noteServerStarted(*server);
  std::printf("%d\n", static_cast<int>(*server));
  std::fflush(stdout);
  for (;;) ::pause();
}
