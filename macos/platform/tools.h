#pragma once
// What the launcher asks of the operating system's own tools: dialogs,
// choosers, the screen, the hardware id, copying and opening bundles. One
// backend per system; both are ordinary code over the command runner, so
// both build and are tested everywhere.

#include <optional>
#include <string>
#include <sys/types.h>

#include "core/error.h"

struct ScreenSize {
  long width = 0;
  long height = 0;
};

struct Tools {
  virtual ~Tools() = default;

  // A modal message with one OK button; returns when it is gone.
  virtual void message(const std::string& title, const std::string& text) = 0;
  // A modal question; true only when the yes button was chosen.
  virtual bool question(const std::string& title, const std::string& text,
                        const std::string& noLabel, const std::string& yesLabel) = 0;
  // The chosen folder as the tool prints it, trimmed; empty on any failure.
  virtual std::string chooseFolder(const std::string& prompt, const std::string& startFolder) = 0;
  // The chosen images, one path a line; fails when the tool fails.
  virtual Result<std::string> chooseImages(const std::string& prompt) = 0;
  // Brings the process's windows to the front; the outcome is ignored.
  virtual void bringToFront(pid_t pid) = 0;
  // Opens the system's printer settings without waiting.
  virtual void openPrinterSettings() = 0;
  // The main screen's size, before any check of its plausibility; none when
  // it cannot be measured.
  virtual std::optional<ScreenSize> screenSize() = 0;
  // The hardware platform id as the system prints it; empty when unknown.
  virtual std::string hardwareUUID() = 0;
  // Copies a bundle whole; makes the destination or merges into it.
  virtual Result<> copyBundle(const std::string& source, const std::string& destination) = 0;
  // Clears extended attributes below the path; the outcome is ignored.
  virtual void clearAttributes(const std::string& path) = 0;
  // Starts the bundle as a new process without waiting for it.
  virtual Result<> openBundle(const std::string& bundle, const std::string& executableName) = 0;
};

// macOS: osascript, ioreg, ditto, xattr, open.
struct MacTools : Tools {
  void message(const std::string& title, const std::string& text) override;
  bool question(const std::string& title, const std::string& text, const std::string& noLabel,
                const std::string& yesLabel) override;
  std::string chooseFolder(const std::string& prompt, const std::string& startFolder) override;
  Result<std::string> chooseImages(const std::string& prompt) override;
  void bringToFront(pid_t pid) override;
  void openPrinterSettings() override;
  std::optional<ScreenSize> screenSize() override;
  std::string hardwareUUID() override;
  Result<> copyBundle(const std::string& source, const std::string& destination) override;
  void clearAttributes(const std::string& path) override;
  Result<> openBundle(const std::string& bundle, const std::string& executableName) override;
};

// Linux: zenity, GDK, /etc/machine-id, cp, a detached start.
struct LinuxTools : Tools {
  void message(const std::string& title, const std::string& text) override;
  bool question(const std::string& title, const std::string& text, const std::string& noLabel,
                const std::string& yesLabel) override;
  std::string chooseFolder(const std::string& prompt, const std::string& startFolder) override;
  Result<std::string> chooseImages(const std::string& prompt) override;
  void bringToFront(pid_t pid) override;
  void openPrinterSettings() override;
  std::optional<ScreenSize> screenSize() override;
  std::string hardwareUUID() override;
  Result<> copyBundle(const std::string& source, const std::string& destination) override;
  void clearAttributes(const std::string& path) override;
  Result<> openBundle(const std::string& bundle, const std::string& executableName) override;

  // Where the machine id is read from, first that can be read.
  std::string machineIdFiles[2] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
};

// The backend of the system the launcher was built for.
Tools& tools();

// Splits "W,H" as the macOS screen query prints it: exactly two parts, each a
// decimal integer or else 0. None unless there are two parts.
std::optional<ScreenSize> parseScreenSize(const std::string& text);

// The quoted value of the first line holding "IOPlatformUUID" that splits at
// double quotes into at least four pieces; empty when there is none.
std::string parseIoregUUID(const std::string& output);
