#pragma once
// The update manifest, latest.json: what the update server announces.

#include <string_view>
#include <string>

#include "core/error.h"

struct latestInfo {
  std::string Version;    // "version": compared and shown in the question
  std::string URL;        // "url": read, not used
  std::string SHA256;     // "sha256": read, not used
  std::string MacURL;     // "mac_url": the package to download
  std::string MacSHA256;  // "mac_sha256": the package's expected digest
  std::string Notes;      // "notes": read, not used
  bool Free = false;      // "free": read, not used
};

// Reads one JSON value. Keys match their field exactly, else ignoring case;
// missing or null leaves the field empty. Fails with the reader's text on
// an empty body, text that is not JSON, a value that is not an object, or a
// field of the wrong type.
Result<latestInfo> readManifest(std::string_view body);
