/*
 * Tests for the device name and the device identifier. deviceNameOf turns an optional host name
 * into the name shown, falling back to "Mac" when the name is missing or blank. deviceID returns
 * an identifier kept in a file when that file is usable. Otherwise it derives one from a hardware
 * UUID supplied by a callback, or, when that yields nothing, from a value that differs between
 * calls, and tries to store the result. The expected hashes are fixed values, so they pin the
 * derivation. Tests that need a real write denial run unprivileged and pass their results back
 * through a pipe.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/tools.h"
#include "server/device_identity.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

// sha256sum of "vorkanta-vux|" and the lower-case UUID, computed outside.
const std::string kIdOfUUID = "f44999a224cc03200a2362fb2b4f3ef55203b3fd624f41ca5368139ace4bd65f";
const std::string kIdOfLater = "d6fbe2a5d5e6c512b92c835fec15a4b65f321929ab016d782eae4c961f91327d";
const std::string k64Hex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Only lower-case hex digits count.
bool isHex64(const std::string& s) {
  return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A UUID source that yields nothing, which forces the fallback identifier.
auto noUUID = [] { return std::string(); };

}  // namespace

TEST(DeviceName, HostNameUntrimmedOrMac) {
  EXPECT_EQ(deviceNameOf("studio-imac"), "studio-imac");
  // Trailing blanks are kept; only an all-blank or missing name falls back.
  EXPECT_EQ(deviceNameOf("studio-imac "), "studio-imac ");
  EXPECT_EQ(deviceNameOf(" \t "), "Mac");
  EXPECT_EQ(deviceNameOf(""), "Mac");
  EXPECT_EQ(deviceNameOf(std::nullopt), "Mac");
  std::string kernel = slurp("/proc/sys/kernel/hostname");
  // The live check is skipped when slurp yields "<missing>". Otherwise deviceName must match
  // deviceNameOf applied to the first line of the kernel host name.
  if (kernel != "<missing>") {
    EXPECT_EQ(deviceName(), deviceNameOf(kernel.substr(0, kernel.find('\n'))));
  }
}

// The UUID as the macOS registry prints it, through to the stored identifier.
TEST(DeviceID, FromIoregOutput) {
  struct Case {
    const char* name;
    std::string ioreg;
    std::string id;
  } cases[] = {
      {"the usual line",
       "+-o J314sAP  <class IOPlatformExpertDevice>\n"
       "    \"IOPlatformUUID\" = \"1A2B3C4D-0000-1111-2222-333344445555\"\n",
       kIdOfUUID},
      {"lower case gives the same identifier",
       "    \"IOPlatformUUID\" = \"1a2b3c4d-0000-1111-2222-333344445555\"\n", kIdOfUUID},
      {"a first matching line without a quoted value is passed over",
       "  IOPlatformUUID is listed below\n  \"IOPlatformUUID\" = \"LATER\"\n", kIdOfLater},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    RecordingScope rec;
    // The recording runner answers the ioreg call with the case's text, so hardwareUUID parses it
    // without running any tool.
    rec.runner.answer({.text = c.ioreg});
    std::string file = tmp / "support/machine.id";
    EXPECT_EQ(deviceID(file, [] { return MacTools().hardwareUUID(); }), c.id);
    // The derived identifier is also stored with a trailing line feed, and the missing support
    // folder is created for it.
    EXPECT_EQ(slurp(file), c.id + "\n");
  }
}

TEST(DeviceID, StoredFile) {
  const std::string arbitrary40 = "ABCDEFGHIJ-klmnop!@#$%^&*()_+={}[]:;<>?/";
  struct Case {
    const char* name;
    std::string content;
    std::string stored;  // returned, with the file left as it is; empty: replaced
  } cases[] = {
      {"64 hex digits between blanks and line feeds", "  " + k64Hex + "\n\n", k64Hex},
      {"40 arbitrary bytes", arbitrary40, arbitrary40},
      {"exactly 32 bytes", std::string(32, 'x') + "\n", std::string(32, 'x')},
      {"31 bytes after trimming", "\n " + std::string(31, 'a') + " \n", ""},
      {"empty", "", ""},
  };
  // A stored value counts when at least 32 bytes remain after trimming blanks and line feeds,
  // whatever those bytes are. For example, 31 "a" after trimming is too short, and the file is
  // replaced with the UUID-derived identifier.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    std::string file = tmp / "machine.id";
    putFile(file, c.content);
    int uuidCalls = 0;
    std::string id = deviceID(file, [&] {
      ++uuidCalls;
      // A leading blank and a trailing line feed around the UUID still give the same identifier as
      // the plain UUID.
      return std::string(" 1A2B3C4D-0000-1111-2222-333344445555\n");
    });
    if (!c.stored.empty()) {
      EXPECT_EQ(id, c.stored);
      EXPECT_EQ(slurp(file), c.content);
      // A usable file means the UUID callback is never called.
      EXPECT_EQ(uuidCalls, 0);
    } else {
      EXPECT_EQ(id, kIdOfUUID);
      EXPECT_EQ(slurp(file), kIdOfUUID + "\n");
    }
  }
}

TEST(DeviceID, TimeBasedFallbackIsKeptByTheFile) {
  TempDir tmp;
  std::string file = tmp / "Library/Application Support/Vorkanta Vux/machine.id";
  std::string first = deviceID(file, noUUID);
  EXPECT_TRUE(isHex64(first)) << first;
  EXPECT_EQ(slurp(file), first + "\n");
  // A hardware id that has become readable does not replace a stored one.
  EXPECT_EQ(deviceID(file, [] { return std::string("1A2B3C4D"); }), first);
  fs::remove(file);
  // With the file gone, a fresh fallback value is made, different from the first.
  EXPECT_NE(deviceID(file, noUUID), first);
}

// Writing must really be denied, so as root the calls run as nobody.
TEST(DeviceID, UnwritableFileGivesANewIdentifierEachStart) {
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  std::string dir = tmp / "support";
  std::string file = dir + "/machine.id";
  // 31 bytes is too short to be used, so deviceID tries to replace the file, but a 0444 file in a
  // 0555 folder cannot be written.
  putFile(file, std::string(31, 'a') + "\n", 0444);
  ::chmod(dir.c_str(), 0555);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The unprivileged run returns only a status, so the two identifiers travel back through the
  // pipe.
  int status = runUnprivileged([&] {
    std::string ids = deviceID(file, noUUID) + "\n" + deviceID(file, noUUID) + "\n";
    return ::write(fds[1], ids.data(), ids.size()) == static_cast<ssize_t>(ids.size()) ? 0 : 1;
  });
  ::close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  ASSERT_EQ(status, 0);

  // Two 64-digit identifiers, each followed by a line feed, make 130 bytes.
  ASSERT_EQ(out.size(), 130u) << out;
  std::string first = out.substr(0, 64), second = out.substr(65, 64);
  EXPECT_TRUE(isHex64(first));
  EXPECT_TRUE(isHex64(second));
  // With nothing usable stored, each call makes a new identifier.
  EXPECT_NE(first, second);
  EXPECT_EQ(slurp(file), std::string(31, 'a') + "\n");
}
