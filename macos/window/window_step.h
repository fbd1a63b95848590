#pragma once
// The window step of start-up: the web application in a window of the main
// screen's size, until the page writes the exit flag or the user closes it.

#include <string>

#include "core/command_line.h"
#include "core/exit_steps.h"

// Shown through fatal when the system gives no window (no display).
inline constexpr const char* kNoWindowMessage = "Δεν άνοιξε το παράθυρο της εφαρμογής.";

// Opens the window titled for `mode` at its start page under `baseUrl`,
// binds the native functions, watches for the exit flag in `dataDir` and
// runs the event loop; returns when the loop has ended. Adds to `exitSteps`
// the step that destroys the window. When no window can be opened, runs the
// exit steps so far and ends through fatal.
void runWindow(LaunchMode mode, const std::string& baseUrl, const std::string& webAppDir,
               const std::string& dataDir, ExitSteps& exitSteps);
