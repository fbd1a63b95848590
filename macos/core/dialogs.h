#pragma once
// The user's dialogs: Greek texts, title "Vorkanta Vux".

#include <string>

inline constexpr const char* kDialogTitle = "Vorkanta Vux";

// Shows the message with one OK button; returns when it is gone, whether or
// not it could be shown.
void info(const std::string& message);

// Shows the message, then ends the process with status 1 (also when no
// dialog could be shown).
[[noreturn]] void fatal(const std::string& message);

// Asks with the buttons "Όχι" and "Ναι"; false on any failure of the dialog.
bool askYes(const std::string& question);
