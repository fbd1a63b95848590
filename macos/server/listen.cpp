/*
 * Chooses a loopback port for the server and waits until something accepts connections there.
 * pickListen tries each candidate with a throwaway bind and listen, so another program can still
 * take the chosen port before the server binds it. waitPort parses the address once with
 * socketAddress, then repeats short non-blocking connects until one succeeds or the limit passes.
 */
#include "server/listen.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Bounds each connect attempt; together with kPause, a round that waits out the timeout takes
// about 350 ms, so a 12 s limit gives around 34 such rounds.
constexpr auto kAttemptTimeout = std::chrono::milliseconds(200);
constexpr auto kPause = std::chrono::milliseconds(150);

// Only dotted IPv4 hosts pass inet_pton, and a port of 0 or an unparsable port fails, so
// "localhost:8091" is rejected.
bool socketAddress(const std::string& address, sockaddr_in& out) {
  size_t colon = address.rfind(':');
  int port = listenPort(address);
  if (colon == std::string::npos || port <= 0) return false;
  out = {};
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<uint16_t>(port));
  return ::inet_pton(AF_INET, address.substr(0, colon).c_str(), &out.sin_addr) == 1;
}

bool canListen(const std::string& address) {
  sockaddr_in addr;
  if (!socketAddress(address, addr)) return false;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // PHP's own listener sets this too. Without it, connections of the previous
  // run still in TIME_WAIT would make the port look taken, the server would
  // move to another port, and the page would lose its origin's storage.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Both bind and listen must succeed, and the socket is closed either way, so the port is free
  // again when this returns.
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::listen(fd, 1) == 0;
  ::close(fd);
  return ok;
}

bool connectOnce(const sockaddr_in& addr) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool ok = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    ok = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    // Becoming writable within the timeout means the connect has finished, and SO_ERROR then tells
    // success from refusal.
    if (::poll(&p, 1, static_cast<int>(kAttemptTimeout.count())) == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::string listenAddress(int port) { return "127.0.0.1:" + std::to_string(port); }

int listenPort(const std::string& address) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon + 1 == address.size()) return 0;
  int port = 0;
  for (char c : address.substr(colon + 1)) {
    // The check comes before the multiplication, which keeps the int small: "x:70000" reaches
    // 70000 and is turned into 0 by the final check.
    if (c < '0' || c > '9' || port > 65535) return 0;
    port = port * 10 + (c - '0');
  }
  return port <= 65535 ? port : 0;
}

std::string pickListen() {
  for (int port : kCandidatePorts) {
    std::string address = listenAddress(port);
    if (canListen(address)) return address;
  }
  return listenAddress(kCandidatePorts[0]);
}

bool waitPort(const std::string& address, std::chrono::milliseconds limit) {
  sockaddr_in addr;
  bool valid = socketAddress(address, addr);
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // An invalid address never connects, so it sleeps out the whole limit before returning false.
    if (valid && connectOnce(addr)) return true;
    std::this_thread::sleep_for(kPause);
  }
  return false;
}
