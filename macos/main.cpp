// VorkantaVux: the launcher of VorkantaVux.app. main() is the start-up
// sequence, one call per step; each step lives with the subsystem that owns it.

#include "core/command_line.h"
#include "core/dialogs.h"
#include "core/executable.h"
#include "core/exit_steps.h"
#include "core/files.h"
#include "core/locations.h"
#include "core/path.h"

int main(int argc, char** argv) {
  // 1. The command line: launch mode and "noupdate".
  LaunchOptions options = readCommandLine(argc, argv);
  (void)options;

  // 2. The executable, its links resolved.
  auto executable = locateExecutable();
  if (!executable) fatal(executable.error().message);

  // 3. Relocation out of a locked place.

  // 4. The web application must be there.
  std::string resourcesRoot = resolveRoot(executable->dir);
  std::string webApp = webAppDir(resourcesRoot);
  if (!pathExists(joinPath({documentRoot(webApp), "index.php"}))) {
    fatal("Λείπει ο φάκελος app μέσα στο Vorkanta Vux.app.");
  }

  // 5. Update.

  // 6. PHP.

  // 7. Device identity and the data directory.

  ExitSteps exitSteps;

  // 8. The server, ready to accept connections.

  // 9. The window, until the page or the user closes it.

  // 10. Undo what was started, newest first.
  exitSteps.run();
  return 0;
}
