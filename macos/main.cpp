// VorkantaVux: the launcher of VorkantaVux.app. main() is the start-up
// sequence, one call per step; each step lives with the subsystem that owns it.

#include <csignal>

#include "core/command_line.h"
#include "core/dialogs.h"
#include "core/executable.h"
#include "core/exit_steps.h"
#include "core/files.h"
#include "core/locations.h"
#include "core/path.h"
#include "relocate/relocate.h"
#include "server/device_identity.h"
#include "server/php_discovery.h"
#include "server/server_process.h"
#include "update/maybe_update.h"
#include "window/shutdown_signals.h"
#include "window/window_step.h"

int main(int argc, char** argv) {
  // SIGTERM, SIGINT and SIGHUP end the launcher like closing the window.
  startShutdownSignals();
  // A write past the file-size limit fails with EFBIG and is reported like a
  // full disk, instead of killing the launcher in the middle of a download.
  std::signal(SIGXFSZ, SIG_IGN);

  // 1. The command line: launch mode and "noupdate".
  LaunchOptions options = readCommandLine(argc, argv);

  // 2. The executable, its links resolved.
  auto executable = locateExecutable();
  if (!executable) fatal(executable.error().message);

  // 3. Relocation out of a locked place.
  relocateStep(executable->resolved);

  // 4. The web application must be there.
  std::string resourcesRoot = resolveRoot(executable->dir);
  std::string webApp = webAppDir(resourcesRoot);
  if (!pathExists(joinPath({documentRoot(webApp), "index.php"}))) {
    fatal("Λείπει ο φάκελος app μέσα στο Vorkanta Vux.app.");
  }

  // 5. Update.
  if (!options.skipUpdate) updateStep(webApp);

  // 6. PHP.
  auto php = ensurePHP(resourcesRoot);
  if (!php) fatal("Δεν βρέθηκε PHP:\n" + php.error().message);

  // 7. Device identity and the data directory.
  std::string deviceId = deviceID();
  std::string device = deviceName();
  std::string dataDir = appDataDir();
  (void)makeDirs(dataDir);

  ExitSteps exitSteps;

  // 8. The server, ready to accept connections.
  auto server = startServer({*php, webApp, deviceId, device, dataDir}, exitSteps);
  if (!server) fatal(server.error().message);
  noteServerStarted(server->pid);
  if (auto ready = waitReady(*server); !ready) fatal(ready.error().message);
  std::string baseURL = "http://" + server->listen + "/";

  // 9. The window, until the page or the user closes it.
  runWindow(options.mode, baseURL, webApp, dataDir, exitSteps);

  // 10. Undo what was started, newest first.
  exitSteps.run();
  return 0;
}
