#pragma once
// PHP's built-in web server for the web application: its command, its
// environment and log, its start, readiness and stop.

#include <string>
#include <sys/types.h>
#include <vector>

#include "core/error.h"
#include "core/exit_steps.h"
#include "platform/command_runner.h"
#include "server/php_discovery.h"

inline constexpr int kReadinessSeconds = 12;

// What the server is started with.
struct ServerSetup {
  PHPInterpreter php;
  std::string webApp;  // working directory; public/ is the document root
  std::string deviceId;
  std::string deviceName;
  std::string dataDir;  // vux.log lies beside it
};

// The server of this run, as long as the launcher keeps it.
struct RunningServer {
  std::string listen;  // "127.0.0.1:PORT"
  pid_t pid = -1;
  int logFd = -1;  // -1 when vux.log could not be opened
};

// The inherited environment with VUX_KIOSK, VUX_DEVICE_ID, VUX_DEVICE_NAME
// and VUX_DATA_DIR appended, each replacing an inherited one of that name.
std::vector<std::string> serverEnvironment(const std::vector<std::string>& inherited,
                                           const ServerSetup& setup);

// The interpreter with ["-c" INI] -S LISTEN -t DOCROOT ROUTER, run in the web
// application directory with the server environment.
Command serverCommand(const ServerSetup& setup, const std::string& listen);

// vux.log opened for appending (created 0644); -1 when it cannot be opened.
int openServerLog(const std::string& path);

// Picks the port, opens the log and starts the server, adding to `exitSteps`
// the closing of the log and the kill of the server as each comes to exist.
// Fails with "Δεν ξεκίνησε ο διακομιστής:\n" and the reason.
Result<RunningServer> startServer(const ServerSetup& setup, ExitSteps& exitSteps);

// Waits up to 12 s for the server's port. Fails with the message naming the
// port and vux.log.
Result<> waitReady(const RunningServer& server);
