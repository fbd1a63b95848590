/*
 * Derives the device's identifier and readable name. deviceID first uses an identifier already
 * stored in the file. Otherwise it hashes the lowercased hardware UUID, or, when there is none,
 * the current time and host name. It then writes the result back so later calls read it.
 */
#include "server/device_identity.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <openssl/evp.h>
#include <unistd.h>

#include "core/files.h"
#include "core/hex.h"
#include "core/locations.h"
#include "core/path.h"
#include "platform/tools.h"

std::string deviceNameOf(const std::optional<std::string>& hostName) {
  if (!hostName || trimSpace(*hostName).empty()) return "Mac";
  return *hostName;
}

std::string deviceName() {
  // The buffer starts zeroed and one byte is held back, so the name stays terminated even if
  // gethostname truncates it.
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return deviceNameOf(std::nullopt);
  return deviceNameOf(std::string(buf));
}

std::string platformUUID() { return tools().hardwareUUID(); }

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failed digest gives an empty text.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    return "";
  }
  return lowerHex(digest, length);
}

std::string deviceID() { return deviceID(machineIdPath(), platformUUID); }

std::string deviceID(const std::string& idFile, const std::function<std::string()>& uuid) {
  if (auto stored = readFile(idFile)) {
    std::string trimmed = trimSpace(*stored);
    // Stored text shorter than 32 bytes after trimming is ignored and overwritten below.
    if (trimmed.size() >= 32) return trimmed;
  }
  std::string hardware = trimSpace(uuid());
  // Lowercasing makes a UUID printed in either case hash to the same identifier.
  for (char& c : hardware) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string id;
  if (!hardware.empty()) {
    // The raw UUID never leaves the machine; only this digest does.
    id = sha256Hex("vorkanta-vux|" + hardware);
  } else {
    // Unique but unstable: only the stored file keeps it from changing.
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // The current time in nanoseconds, combined with the host name, makes each fallback identifier
    // different.
    long long nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    id = sha256Hex("vorkanta-vux-fallback|" + std::to_string(nanos) + "|" + deviceName());
  }
  (void)makeDirs(parentPath(idFile));
  (void)writeFile(idFile, id + "\n", 0644);
  return id;
}
