/*
 * Turns an accepted manifest entry into an unpacked new bundle. The package goes into a freshly
 * emptied update directory. Its SHA-256 is compared with the manifest's before anything is
 * unpacked, and only then is the bundle looked up in the extraction folder. Each step's failure
 * returns at once, so later steps do not run.
 */
#include "update/package.h"

#include "core/files.h"
#include "core/locations.h"
#include "core/path.h"
#include "update/download.h"
#include "update/file_sha.h"
#include "update/find_app.h"
#include "update/unzip.h"

std::string packageURL(const latestInfo& info, const UpdateServer& server) {
  std::string url = trimSpace(info.MacURL);
  return url.empty() ? defaultPackageURL(server) : url;
}

bool digestMatches(const std::string& actual, const std::string& expected) {
  // Different lengths fail at once, so the loop never reads past either string; for example "AB12"
  // and "ab12" match.
  if (actual.size() != expected.size()) return false;
  for (size_t i = 0; i < actual.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(actual[i]) != lower(expected[i])) return false;
  }
  return true;
}

Result<std::string> fetchNewBundle(const latestInfo& info, const UpdateServer& server) {
  if (info.MacSHA256.empty()) return fail("λείπει το SHA-256 του πακέτου Mac");

  std::string dir = updateDir();
  (void)removeAll(dir);
  if (auto made = makeDirs(dir); !made) return std::unexpected(made.error());

  std::string package = joinPath({dir, "VorkantaVux-Mac.zip"});
  if (auto fetched = download(packageURL(info, server), package, server); !fetched) {
    return fail("δεν κατέβηκε το πακέτο Mac:\n" + fetched.error().message);
  }

  auto digest = fileSHA(package);
  if (!digest) return std::unexpected(digest.error());
  if (!digestMatches(*digest, info.MacSHA256)) return fail("το πακέτο Mac δεν ταιριάζει (SHA-256)");

  std::string extracted = joinPath({dir, "extract"});
  if (auto unpacked = unzipDitto(package, extracted); !unpacked) {
    return std::unexpected(unpacked.error());
  }
  std::string bundle = findExtractedApp(extracted);
  if (bundle.empty()) return fail("δεν βρέθηκε το VorkantaVux.app στο πακέτο");
  return bundle;
}
