#pragma once
// Where updates come from. The base URL and the extra CA file are build
// settings (VUX_UPDATE_BASE_URL, VUX_UPDATE_CA_FILE), never run-time input.

#include <chrono>
#include <string>

struct UpdateServer {
  std::string baseUrl;  // no trailing slash
  std::string caFile;   // trusted besides the system's store; empty: none
  std::chrono::milliseconds manifestTimeout{12'000};
  std::chrono::milliseconds downloadTimeout{180'000};
};

// The server this build was configured with.
UpdateServer updateServer();

inline std::string manifestURL(const UpdateServer& server) {
  return server.baseUrl + "/vux/update/latest.json";
}

inline std::string defaultPackageURL(const UpdateServer& server) {
  return server.baseUrl + "/vux/download/VorkantaVux-Mac.zip";
}
