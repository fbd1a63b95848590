// The update's streaming parts, one at a time, for the benchmark driver:
//   update_stream fetch BASE_URL CA_FILE PACKAGE_URL SHA256   (download, digest, unpack, find)
//   update_stream sha FILE
//   update_stream unzip ARCHIVE DIR
// Prints "<seconds> <peak RSS KiB>" for the process.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "update/file_sha.h"
#include "update/manifest.h"
#include "update/package.h"
#include "update/unzip.h"
#include "update/update_server.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string what = argv[1];
  auto start = std::chrono::steady_clock::now();
  bool ok = false;
  std::string error;
  if (what == "fetch" && argc == 6) {
    UpdateServer server{argv[2], argv[3]};
    latestInfo info;
    info.MacURL = argv[4];
    info.MacSHA256 = argv[5];
    auto bundle = fetchNewBundle(info, server);
    ok = bundle.has_value();
    if (!ok) error = bundle.error().message;
  } else if (what == "sha" && argc == 3) {
    auto digest = fileSHA(argv[2]);
    ok = digest.has_value();
    if (!ok) error = digest.error().message;
  } else if (what == "unzip" && argc == 4) {
    auto unpacked = unzipDitto(argv[2], argv[3]);
    ok = unpacked.has_value();
    if (!ok) error = unpacked.error().message;
  } else {
    return 2;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The peak of this program itself: getrusage's ru_maxrss would carry over
  // the peak of the process that forked it before the exec.
  long peakKiB = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, "VmHWM:", 6) == 0) peakKiB = std::atol(line + 6);
    }
    std::fclose(f);
  }
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%.6f %ld\n", seconds, peakKiB);
  return 0;
}
