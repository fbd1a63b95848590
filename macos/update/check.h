#pragma once
// Asking the update server what it announces, and the user whether to take it.

#include <optional>
#include <string>

#include "core/error.h"
#include "update/manifest.h"
#include "update/update_server.h"

// "VorkantaVux-Mac/" and the build version: the User-Agent of every update
// request.
std::string updateUserAgent();

// The manifest as the server gives it. Fails with the client's text, with
// "latest.json HTTP %d" for any status but 200, or with the JSON reader's text.
Result<latestInfo> fetchManifest(const UpdateServer& server);

// The question put to the user for an announced version.
std::string updateQuestion(const std::string& version);

// The manifest when it announces a version newer than the installed one and
// the user says yes to it; none otherwise (no question when nothing is newer).
Result<std::optional<latestInfo>> checkForUpdate(const std::string& webAppDir,
                                                 const UpdateServer& server);
