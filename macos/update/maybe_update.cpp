/*
 * Runs the start-up update: checkForUpdate decides whether a newer version is wanted,
 * fetchNewBundle gets and verifies it, and installUpdate hands over and ends the process.
 * updateStep logs and shows any failure, then start-up continues.
 */
#include "update/maybe_update.h"

#include "core/dialogs.h"
#include "core/update_log.h"
#include "update/check.h"
#include "update/package.h"
#include "update/relaunch.h"

Result<> maybeUpdate(const std::string& webAppDir, const UpdateServer& server, EndProcess endProcess) {
  auto accepted = checkForUpdate(webAppDir, server);
  if (!accepted) return std::unexpected(accepted.error());
  // An accepted check that holds no info means there is nothing to install.
  if (!*accepted) return {};
  auto bundle = fetchNewBundle(**accepted, server);
  if (!bundle) return std::unexpected(bundle.error());
  return installUpdate(*bundle, endProcess);
}

void updateStep(const std::string& webAppDir, const UpdateServer& server, EndProcess endProcess) {
  auto updated = maybeUpdate(webAppDir, server, endProcess);
  if (updated) return;
  logf("update: %s", updated.error().message.c_str());
  info("Η αναβάθμιση δεν ολοκληρώθηκε.\n\n" + updated.error().message +
       "\n\nΘα ανοίξει η έκδοση που έχεις τώρα.");
}
