/*
 * Implements the Linux backend of the launcher's system tools. Dialogs and choosers run zenity
 * through the process-wide command runner, and each one puts its title first among zenity's
 * arguments. The screen is measured through GTK and GDK, and the machine id is the trimmed text of
 * the first readable file in machineIdFiles. Copying and opening bundles also go through the
 * runner, so a test that installs a ScopedCommandRunner sees every program this backend would
 * launch. On Apple builds the GTK include is left out and screenSize reports none.
 */
#ifndef __APPLE__
#include <gtk/gtk.h>
#endif
#include <unistd.h>

#include "core/files.h"
#include "core/path.h"
#include "platform/command_runner.h"
#include "platform/tools.h"

namespace {

// args is taken by value, so inserting the title touches only this copy and the title always comes
// before the caller's options.
Command zenity(const std::string& title, std::vector<std::string> args) {
  args.insert(args.begin(), "--title=" + title);
  return {"zenity", std::move(args)};
}

}  // namespace

void LinuxTools::message(const std::string& title, const std::string& text) {
  (void)commandRunner().run(
      zenity(title, {"--info", "--no-markup", "--ok-label=OK", "--text=" + text}));
}

bool LinuxTools::question(const std::string& title, const std::string& text,
                          const std::string& noLabel, const std::string& yesLabel) {
  // run succeeds only on exit status 0, so any other status from the dialog, or a failure to start
  // it, reads as no.
  return commandRunner()
      .run(zenity(title, {"--question", "--no-markup", "--ok-label=" + yesLabel,
                          "--cancel-label=" + noLabel, "--text=" + text}))
      .has_value();
}

std::string LinuxTools::chooseFolder(const std::string& prompt, const std::string& startFolder) {
  std::vector<std::string> args = {"--file-selection", "--directory"};
  std::string start = trimSpace(startFolder);
  // A start folder that is empty or all spaces adds no option, and zenity opens at its own
  // default.
  if (!start.empty()) args.push_back("--filename=" + start + "/");
  auto chosen = commandRunner().output(zenity(prompt, std::move(args)));
  return chosen ? trimSpace(*chosen) : "";
}

Result<std::string> LinuxTools::chooseImages(const std::string& prompt) {
  return commandRunner().output(zenity(
      prompt, {"--file-selection", "--multiple", "--separator=\n",
               "--file-filter=Εικόνες | *.jpg *.jpeg *.png *.webp *.JPG *.JPEG *.PNG *.WEBP"}));
}

// zenity's windows come up in front by themselves.
void LinuxTools::bringToFront(pid_t) {}

void LinuxTools::openPrinterSettings() {
  // start succeeds once the child is spawned, so the fallback runs only when the printer tool
  // cannot be started at all, not when it fails later.
  if (commandRunner().start({"system-config-printer", {}})) return;
  (void)commandRunner().start({"xdg-open", {"http://localhost:631/printers/"}});
}

std::optional<ScreenSize> LinuxTools::screenSize() {
#ifdef __APPLE__
  return std::nullopt;
#else
  // gtk_init_check returns false instead of aborting when no display can be opened, so a headless
  // run gets none.
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Uses the first monitor when none is marked primary.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  return ScreenSize{geometry.width, geometry.height};
#endif
}

std::string LinuxTools::hardwareUUID() {
  for (const std::string& file : machineIdFiles) {
    if (auto content = readFile(file)) return trimSpace(*content);
  }
  return "";
}

Result<> LinuxTools::copyBundle(const std::string& source, const std::string& destination) {
  // Copying "source/." copies the folder's contents, so an existing destination is merged into
  // rather than given a nested copy.
  return commandRunner().run({"/bin/cp", {"-a", source + "/.", destination}});
}

// No quarantine marks to clear on Linux.
void LinuxTools::clearAttributes(const std::string&) {}

Result<> LinuxTools::openBundle(const std::string& bundle, const std::string& executableName) {
  Command cmd{joinPath({bundle, "Contents", "MacOS", executableName}), {}};
  // The child leaves the launcher's session, so it is not tied to the launcher's session.
  cmd.newSession = true;
  auto started = commandRunner().start(cmd);
  if (!started) return std::unexpected(started.error());
  return {};
}
