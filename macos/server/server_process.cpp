#include "server/server_process.h"

#include <array>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "core/locations.h"
#include "core/path.h"
#include "server/listen.h"

extern char** environ;

namespace {

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> vars;
  for (char** e = environ; e && *e; ++e) vars.emplace_back(*e);
  return vars;
}

}  // namespace

std::vector<std::string> serverEnvironment(const std::vector<std::string>& inherited,
                                           const ServerSetup& setup) {
  const std::array<std::string, 4> added = {
      "VUX_KIOSK=1",
      "VUX_DEVICE_ID=" + setup.deviceId,
      "VUX_DEVICE_NAME=" + setup.deviceName,
      "VUX_DATA_DIR=" + setup.dataDir,
  };
  // Appending alone would leave two entries of a name, and which one a
  // program reads is its own business: drop the inherited ones.
  auto replaced = [&](const std::string& entry) {
    for (const std::string& a : added) {
      size_t nameEnd = a.find('=') + 1;
      if (entry.compare(0, nameEnd, a, 0, nameEnd) == 0) return true;
    }
    return false;
  };
  std::vector<std::string> env;
  for (const std::string& entry : inherited) {
    if (!replaced(entry)) env.push_back(entry);
  }
  env.insert(env.end(), added.begin(), added.end());
  return env;
}

Command serverCommand(const ServerSetup& setup, const std::string& listen) {
  Command cmd;
  cmd.program = setup.php.interpreter;
  if (!setup.php.iniFile.empty()) cmd.args = {"-c", setup.php.iniFile};
  cmd.args.insert(cmd.args.end(),
                  {"-S", listen, "-t", documentRoot(setup.webApp), routerScript(setup.webApp)});
  cmd.workDir = setup.webApp;
  cmd.env = serverEnvironment(currentEnvironment(), setup);
  return cmd;
}

int openServerLog(const std::string& path) {
  // Close-on-exec keeps the log out of other children; the runner's dup2
  // onto the server's stdout and stderr clears the flag there.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

Result<RunningServer> startServer(const ServerSetup& setup, ExitSteps& exitSteps) {
  RunningServer server;
  server.listen = pickListen();
  Command cmd = serverCommand(setup, server.listen);

  server.logFd = openServerLog(joinPath({parentPath(setup.dataDir), "vux.log"}));
  if (server.logFd >= 0) {
    int fd = server.logFd;
    exitSteps.add([fd] { ::close(fd); });
  }
  cmd.outputFd = server.logFd;

  auto pid = commandRunner().start(cmd);
  if (!pid) return fail("Δεν ξεκίνησε ο διακομιστής:\n" + pid.error().message);
  server.pid = *pid;
  // Killed, not waited for: the launcher ends right after. Never 0 or -1,
  // which would signal a whole process group or every process.
  if (server.pid > 0) exitSteps.add([pid = server.pid] { ::kill(pid, SIGKILL); });
  return server;
}

Result<> waitReady(const RunningServer& server) {
  if (waitPort(server.listen, std::chrono::seconds(kReadinessSeconds))) return {};
  return fail("Ο διακομιστής δεν άνοιξε στη θύρα " + std::to_string(listenPort(server.listen)) +
              ".\nΔες το αρχείο vux.log στις Υποστήριξη εφαρμογών.");
}
