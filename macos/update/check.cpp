/*
 * Fetches the update manifest with a no-cache request and decides whether to offer it.
 * fetchManifest collects the body and hands it to readManifest, and checkForUpdate compares the
 * announced version with the installed one before it asks the user.
 */
#include "update/check.h"

#include "core/dialogs.h"
#include "core/version.h"
#include "update/https.h"
#include "update/version.h"

std::string updateUserAgent() { return std::string("VorkantaVux-Mac/") + kBuildVersion; }

Result<latestInfo> fetchManifest(const UpdateServer& server) {
  std::string body;
  auto status = httpsGet(
      {
          .url = manifestURL(server),
          .headers = {"Cache-Control: no-cache", "User-Agent: " + updateUserAgent()},
          .timeout = server.manifestTimeout,
          .caFile = server.caFile,
      },
      [&body](long status, std::string_view piece) -> Result<> {
        // Nothing but a 200 is read, so an error page is not waited for.
        if (status != 200) return fail("latest.json HTTP " + std::to_string(status));
        body.append(piece);
        return {};
      });
  // A status other than 200 that comes with no body never reaches the sink, so it is caught here
  // instead.
  if (!status) return std::unexpected(status.error());
  if (*status != 200) return fail("latest.json HTTP " + std::to_string(*status));
  return readManifest(body);
}

std::string updateQuestion(const std::string& version) {
  return "Υπάρχει νέα έκδοση " + version + " (δωρεάν).\nΘέλεις να την εγκαταστήσω τώρα;";
}

Result<std::optional<latestInfo>> checkForUpdate(const std::string& webAppDir,
                                                 const UpdateServer& server) {
  auto manifest = fetchManifest(server);
  if (!manifest) return std::unexpected(manifest.error());
  // An absent version, or one that is not strictly newer (an equal one included), returns without
  // asking the user.
  if (manifest->Version.empty() || !versionLess(localVersion(webAppDir), manifest->Version)) {
    return std::nullopt;
  }
  if (!askYes(updateQuestion(manifest->Version))) return std::nullopt;
  return std::optional<latestInfo>(std::move(*manifest));
}
