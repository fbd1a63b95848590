#pragma once
// A loopback port held by a listener that accepts nothing more: its one-slot
// accept queue is already full, so connection attempts hang as they would on
// a stuck foreign server. Unlike a socket that is merely bound, it can be set
// up while connections of an earlier server linger in TIME_WAIT on the port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

struct BusyPort {
  int listener = -1;
  int filler = -1;

  explicit BusyPort(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 0) != 0) {
      ::close(listener);
      listener = -1;
      return;
    }
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);  // port 0: the one given
    filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(filler);
      filler = -1;
    }
  }
  ~BusyPort() {
    if (filler >= 0) ::close(filler);
    if (listener >= 0) ::close(listener);
  }
  BusyPort(const BusyPort&) = delete;
  BusyPort& operator=(const BusyPort&) = delete;
  bool held() const { return listener >= 0 && filler >= 0; }
};
