/*
 * Tests fetchNewBundle, which downloads the Mac package into the update folder under HOME, checks
 * its SHA-256, unpacks it into extract/ and returns the bundle found there. The Fixture serves
 * each zip under a new numbered name, routing it at the package path unless told otherwise. It
 * returns the zip's digest for the manifest data each test builds.
 */
#include "update/package.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "https_fixture.h"
#include "support/temp_dir.h"
#include "update/file_sha.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The path fetched when the manifest's Mac URL is blank.
constexpr const char* kPackagePath = "/vux/download/VorkantaVux-Mac.zip";

struct Fixture {
  TempDir tmp;
  ScopedEnv home{"HOME", tmp / "home"};
  TestCertificates certs = makeCertificates(tmp / "certs");
  TestHttpsServer server{certs, tmp.path()};
  std::string update = tmp / "home/Library/Application Support/Vorkanta Vux/update";

  UpdateServer updateServer() const { return {server.baseUrl(), certs.caFile}; }

  // Serves a zip of the entries at `path`; returns its SHA-256.
  std::string serve(const std::vector<ZipEntry>& entries, const std::string& path = kPackagePath) {
    // The counter gives each served file its own name (served0.zip, served1.zip, ...), so earlier
    // files are never overwritten while the route is replaced.
    std::string zip = tmp / ("served" + std::to_string(served++) + ".zip");
    writeZip(zip, entries);
    server.route(path, {{"file", zip}});
    return *fileSHA(zip);
  }
  std::string serveBytes(const std::string& bytes) {
    std::string file = tmp / ("served" + std::to_string(served++) + ".zip");
    putFile(file, bytes);
    server.route(kPackagePath, {{"file", file}});
    return *fileSHA(file);
  }
  int served = 0;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TEST(Package, DownloadedCheckedAndUnpacked) {
  Fixture f;
  // Leftovers of an earlier update go first.
  putFile(f.update + "/VorkantaVux-Mac.zip", "old package");
  putFile(f.update + "/extract/Old.app/Contents/MacOS/VorkantaVux", "old", 0755);
  putFile(f.update + "/relaunch.sh", "old script");

  std::string digest = f.serve(bundleEntries("VorkantaVux 1.5.12/VorkantaVux.app/", "1.5.12"));
  // A MacURL of only blanks falls back to the default package path, and the upper-case digest
  // still matches.
  latestInfo info{.Version = "1.5.12", .MacURL = " \t", .MacSHA256 = upper(digest)};
  auto bundle = fetchNewBundle(info, f.updateServer());
  ASSERT_TRUE(bundle) << bundle.error().message;
  EXPECT_EQ(*bundle, f.update + "/extract/VorkantaVux 1.5.12/VorkantaVux.app");
  EXPECT_EQ(slurp(*bundle + "/Contents/Resources/app/VERSION"), "1.5.12\n");
  // Leftovers of a previous run are cleared: the old bundle and relaunch script are gone, and the
  // zip holds the new package.
  EXPECT_FALSE(fs::exists(f.update + "/extract/Old.app"));
  EXPECT_FALSE(fs::exists(f.update + "/relaunch.sh"));
  EXPECT_EQ(*fileSHA(f.update + "/VorkantaVux-Mac.zip"), digest);

  struct stat st;
  ASSERT_EQ(::stat((f.update + "/VorkantaVux-Mac.zip").c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and restored at once; with a umask of
  // 022 the expected mode is 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);

  auto requests = f.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["path"], kPackagePath);
  EXPECT_EQ(requests[0]["headers"]["User-Agent"], "VorkantaVux-Mac/1.5.11");
  // Unlike the manifest request, the package request sends no Cache-Control header.
  EXPECT_FALSE(requests[0]["headers"].contains("Cache-Control"));
}

TEST(Package, URLFromTheManifest) {
  Fixture f;
  std::string digest = f.serve(bundleEntries("VorkantaVux.app/", "1.5.12"), "/elsewhere/p.zip");
  // The manifest's Mac URL is used as a full URL once its leading spaces and trailing newline are
  // trimmed.
  latestInfo info{.MacURL = "  " + f.server.baseUrl() + "/elsewhere/p.zip\n", .MacSHA256 = digest};
  auto bundle = fetchNewBundle(info, f.updateServer());
  ASSERT_TRUE(bundle) << bundle.error().message;
  EXPECT_EQ(*bundle, f.update + "/extract/VorkantaVux.app");
  EXPECT_EQ(f.server.requests().at(0)["path"], "/elsewhere/p.zip");
  EXPECT_EQ(packageURL({.MacURL = ""}, f.updateServer()), f.server.baseUrl() + kPackagePath);
}

TEST(Package, DigestRules) {
  Fixture f;
  std::string digest = f.serve(bundleEntries("VorkantaVux.app/", "1.5.12"));
  struct Case {
    std::string expected;
    std::string error;  // empty: accepted
  } cases[] = {
      {digest, ""},
      {upper(digest), ""},
      {digest + " ", "το πακέτο Mac δεν ταιριάζει (SHA-256)"},
      {" " + digest, "το πακέτο Mac δεν ταιριάζει (SHA-256)"},
      {std::string(64, '0'), "το πακέτο Mac δεν ταιριάζει (SHA-256)"},
      {"", "λείπει το SHA-256 του πακέτου Mac"},
  };
  // The case of hex digits is ignored, but the expected value is not trimmed: one space on either
  // side is a mismatch.
  for (const Case& c : cases) {
    auto bundle = fetchNewBundle({.MacSHA256 = c.expected}, f.updateServer());
    if (c.error.empty()) {
      EXPECT_TRUE(bundle) << c.expected << ": " << bundle.error().message;
    } else {
      ASSERT_FALSE(bundle) << c.expected;
      EXPECT_EQ(bundle.error().message, c.error) << c.expected;
    }
  }
  // The missing digest is refused before anything is fetched or removed.
  EXPECT_EQ(f.server.requests().size(), 5u);
  // This zip is the one the all-zeros case downloaded, so a mismatch leaves the download in place.
  EXPECT_TRUE(fs::exists(f.update + "/VorkantaVux-Mac.zip"));
}

TEST(Package, DownloadFailures) {
  Fixture f;
  f.server.route(kPackagePath, {{"status", 404}, {"body", "no such package"}});
  putFile(f.update + "/VorkantaVux-Mac.zip", "old package");
  auto missing = fetchNewBundle({.MacSHA256 = "ab"}, f.updateServer());
  ASSERT_FALSE(missing);
  // A 404 yields the Greek prefix plus "HTTP 404". The update folder is left existing but empty,
  // with the old package removed too.
  EXPECT_EQ(missing.error().message, "δεν κατέβηκε το πακέτο Mac:\nHTTP 404");
  EXPECT_TRUE(fs::is_directory(f.update));
  EXPECT_TRUE(fs::is_empty(f.update));

  // Stalls half-way: the client's time-limit text, the part already written stays.
  f.server.route(kPackagePath,
                 {{"body", std::string(5000, 'z')}, {"trickle", {{"bytes", 1000}, {"then_sleep", 30}}}});
  UpdateServer hurried = f.updateServer();
  hurried.downloadTimeout = 1500ms;
  auto stalled = fetchNewBundle({.MacSHA256 = "ab"}, hurried);
  ASSERT_FALSE(stalled);
  EXPECT_TRUE(stalled.error().message.starts_with("δεν κατέβηκε το πακέτο Mac:\n")) << stalled.error().message;
  EXPECT_NE(stalled.error().message.find("timed out"), std::string::npos) << stalled.error().message;
  // Exactly the 1000 bytes sent before the stall are on disk when the 1.5 s limit strikes.
  EXPECT_EQ(fs::file_size(f.update + "/VorkantaVux-Mac.zip"), 1000u);

  // The update directory cannot be made: the file system's text alone.
  fs::remove_all(f.tmp / "home/Library/Application Support/Vorkanta Vux");
  // A regular file where the folder belongs makes creating the update folder fail; the message
  // then starts with "mkdir ", with no prefix of its own.
  putFile(f.tmp / "home/Library/Application Support/Vorkanta Vux", "a file");
  auto blocked = fetchNewBundle({.MacSHA256 = "ab"}, f.updateServer());
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().message.starts_with("mkdir ")) << blocked.error().message;
}

TEST(Package, WhatThePackageHolds) {
  Fixture f;
  auto join = [](std::vector<ZipEntry> a, const std::vector<ZipEntry>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    std::string want;  // relative to extract/, or the error
  } cases[] = {
      {"two bundles", join(bundleEntries("b.app/", "2"), bundleEntries("A.app/", "1")), "A.app"},
      {"upper-case suffix", bundleEntries("Folder.APP/", "1"), "Folder.APP"},
      {"no launcher inside",
       {{"VorkantaVux.app/Contents/MacOS/Other", ZipEntry::file, "x", 0755}},
       "δεν βρέθηκε το VorkantaVux.app στο πακέτο"},
      {"hostile", join(bundleEntries("VorkantaVux.app/", "1"), {{"../../escaped", ZipEntry::file, "x"}}),
       "επικίνδυνη διαδρομή στο πακέτο Mac: ../../escaped"},
  };
  for (const Case& c : cases) {
    std::string digest = f.serve(c.entries);
    auto bundle = fetchNewBundle({.MacSHA256 = digest}, f.updateServer());
    // A wanted value ending in .app or .APP names the expected bundle; anything else is the
    // expected error.
    if (c.want.ends_with(".app") || c.want.ends_with(".APP")) {
      ASSERT_TRUE(bundle) << c.name << ": " << bundle.error().message;
      EXPECT_EQ(*bundle, f.update + "/extract/" + c.want) << c.name;
    } else {
      ASSERT_FALSE(bundle) << c.name;
      EXPECT_EQ(bundle.error().message, c.want) << c.name;
    }
  }
  // The entry ../../escaped, taken from extract/, would land in the update folder's parent;
  // nothing was written there.
  EXPECT_FALSE(fs::exists(f.tmp / "home/Library/Application Support/Vorkanta Vux/escaped"));
  // Each call clears extract/, and the last package, being refused, leaves nothing behind.
  EXPECT_TRUE(fs::is_empty(f.update + "/extract"));

  std::string digest = f.serveBytes("PK\x03\x04 and then nothing a zip would hold");
  // The bytes start with the zip entry signature and their digest matches, so only unpacking can
  // fail, and it reports the failure in ditto's own words.
  auto damaged = fetchNewBundle({.MacSHA256 = digest}, f.updateServer());
  ASSERT_FALSE(damaged);
  EXPECT_TRUE(damaged.error().message.starts_with("ditto: ")) << damaged.error().message;
}
