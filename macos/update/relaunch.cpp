/*
 * Chooses where the new bundle is installed and starts a detached bash script that swaps it in
 * after this process ends. installUpdate resolves the running bundle's target. relaunchApp writes
 * and starts the script, then calls endProcess(0) so the script can replace the running bundle.
 * Any error before the hand-over comes back as text.
 */
#include "update/relaunch.h"

#include "core/executable.h"
#include "core/files.h"
#include "core/locations.h"
#include "core/path.h"
#include "platform/command_runner.h"
#include "relocate/locked_location.h"
#include "update/relaunch_script.h"

std::string updateTarget(const std::string& bundle) {
  // A bundle in a locked location is not overwritten; the home install location is used instead.
  if (bundle.empty() || isLockedLocation(bundle)) return homeInstall();
  return bundle;
}

std::string runningUpdateTarget() {
  std::string exe = executablePath();
  if (exe.empty()) return homeInstall();
  std::string bundle = bundlePath(exe);
  if (bundle.empty()) return homeInstall();
  return updateTarget(bundle);
}

Result<> startRelaunchScript(const std::string& newBundle, const std::string& target) {
  if (auto made = makeDirs(parentPath(target)); !made) return made;
  std::string dir = updateDir();
  if (auto made = makeDirs(dir); !made) return made;
  RelaunchPaths paths{
      .stage = joinPath({dir, kBundleName}),
      .dest = target,
      .newBundle = newBundle,
      .alt = joinPath({parentPath(target), "VorkantaVux-new.app"}),
  };
  std::string script = joinPath({dir, "relaunch.sh"});
  if (auto written = writeFile(script, relaunchScript(paths), 0755); !written) return written;
  // Its own session, so that nothing that ends this launcher's session ends
  // the script half-way through the swap.
  Command bash{"/bin/bash", {script}};
  bash.newSession = true;
  auto started = commandRunner().start(bash);
  if (!started) return std::unexpected(started.error());
  return {};
}

Result<> relaunchApp(const std::string& newBundle, const std::string& target, EndProcess endProcess) {
  if (auto started = startRelaunchScript(newBundle, target); !started) return started;
  // Reached only after the script has started; if endProcess returns, as a test's may, success is
  // reported.
  endProcess(0);
  return {};
}

Result<> installUpdate(const std::string& newBundle, EndProcess endProcess) {
  auto handedOver = relaunchApp(newBundle, runningUpdateTarget(), endProcess);
  if (handedOver) return {};
  return fail("δεν μπόρεσε να εγκατασταθεί η νέα έκδοση:\n" + handedOver.error().message);
}
