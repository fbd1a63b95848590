#pragma once
// The package steps of an accepted update: download, verify, unpack, find.

#include <string>

#include "core/error.h"
#include "update/manifest.h"
#include "update/update_server.h"

// The manifest's mac_url without surrounding white space; the server's
// default package when nothing is left.
std::string packageURL(const latestInfo& info, const UpdateServer& server);

// True when the digest is the expected one, ignoring letter case.
bool digestMatches(const std::string& actual, const std::string& expected);

// Empties the update directory, downloads the package into it, checks its
// SHA-256 against mac_sha256, unpacks it and returns the new bundle's path.
// Fails, before anything is fetched, when mac_sha256 is empty: a package
// nobody can verify is never installed.
Result<std::string> fetchNewBundle(const latestInfo& info, const UpdateServer& server);
