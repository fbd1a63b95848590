#pragma once
// The native services the page can reach: a folder chooser, a chooser for
// several photos and the printer settings. They run on the main thread and
// block it while a chooser is open.

#include <string>

// Raises the launcher's own windows above the others; the outcome is ignored.
void bringToFront();

// The chosen folder's path, trimmed; the empty text on cancel or any failure.
// A blank start folder opens the chooser at the system's default place.
std::string browseFolder(const std::string& startFolder);

// A JSON array of the chosen image paths, in the chooser's order, as text;
// "[]" on cancel or any failure, never null.
std::string pickImages();

// Opens the printer settings without waiting; whether they open is not known.
void addPrinterWizard();
