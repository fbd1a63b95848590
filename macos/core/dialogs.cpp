/*
 * Dialogs go through tools() and are titled kDialogTitle; fatal shows its message first and then
 * exits with status 1.
 */
#include "core/dialogs.h"

#include <cstdlib>

#include "platform/tools.h"

void info(const std::string& message) { tools().message(kDialogTitle, message); }

void fatal(const std::string& message) {
  info(message);
  std::exit(1);
}

bool askYes(const std::string& question) {
  return tools().question(kDialogTitle, question, "Όχι", "Ναι");
}
