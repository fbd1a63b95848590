#pragma once
// Fetching the package file, streamed to disk.

#include <string>

#include "core/error.h"
#include "update/update_server.h"

// Fetches the URL into the file (created 0666 before the mask, or
// truncated) as the body arrives. Fails with the client's text, "HTTP %d"
// for a status other than 200 (the file then untouched), the file's open
// error, or the copy's error (a partly written file stays).
Result<> download(const std::string& url, const std::string& file, const UpdateServer& server);
