#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <memory>
#include <thread>
#include <unistd.h>

#include "server/busy_port.h"
#include "server/listen.h"

using namespace std::chrono_literals;

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A socket holding the port; -1 when it cannot be bound.
int holdPort(int port, bool listening, bool reuse = false) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  if (reuse) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a = loopback(port);
  // Binding fails with EADDRINUSE when another socket holds the port or, without SO_REUSEADDR,
  // while connections on it linger in TIME_WAIT.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (listening && ::listen(fd, 8) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int boundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

}  // namespace

TEST(ListenAddress, PortOfAddress) {
  EXPECT_EQ(listenAddress(8094), "127.0.0.1:8094");
  EXPECT_EQ(listenPort("127.0.0.1:8091"), 8091);
  EXPECT_EQ(listenPort("127.0.0.1:"), 0);
  EXPECT_EQ(listenPort("127.0.0.1"), 0);
  EXPECT_EQ(listenPort("127.0.0.1:80x"), 0);
  // A missing port, a non-digit suffix and a port above 65535 all give 0.
  EXPECT_EQ(listenPort("127.0.0.1:99999"), 0);
}

TEST(PickListen, FirstFreeCandidateElseTheFallback) {
  struct Case {
    std::vector<int> taken;
    std::string address;
  } cases[] = {
      {{}, "127.0.0.1:8091"},
      {{8091}, "127.0.0.1:8094"},
      {{8091, 8094, 8096}, "127.0.0.1:8098"},
      {{8094, 8096, 8098}, "127.0.0.1:8091"},
      {{8091, 8094, 8096, 8098}, "127.0.0.1:8091"},
  };
  // With every candidate held, the result is still 8091, the fallback; a port held outside the
  // test aborts the case instead.
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<BusyPort>> held;
    for (int port : c.taken) {
      held.push_back(std::make_unique<BusyPort>(port));
      ASSERT_TRUE(held.back()->held()) << "port " << port << " is used outside the test";
    }
    EXPECT_EQ(pickListen(), c.address) << c.taken.size() << " taken";
  }
}

// The server of a previous run closed its connections itself, so they linger
// in TIME_WAIT on its port; the restart must land on the same port (the
// page's origin, and with it its storage, depends on it).
TEST(PickListen, PortWithConnectionsInTimeWaitIsFree) {
  int server = holdPort(8091, true, /*reuse=*/true);
  ASSERT_GE(server, 0);
  int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(8091);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int accepted = ::accept(server, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  ::close(accepted);  // the server's side closes first
  char c;
  // read returning 0 shows the client saw the close, so the server side, which closed first, holds
  // TIME_WAIT.
  ASSERT_EQ(::read(client, &c, 1), 0);
  ::close(client);
  ::close(server);

  int plain = holdPort(8091, true);
  // A plain bind without SO_REUSEADDR must fail first, proving the TIME_WAIT state exists before
  // pickListen is asked.
  ASSERT_LT(plain, 0) << "no connection in TIME_WAIT: the test shows nothing";
  EXPECT_EQ(errno, EADDRINUSE);
  EXPECT_EQ(pickListen(), "127.0.0.1:8091");
}

TEST(WaitPort, AcceptedConnection) {
  // Port 0 lets the system choose a free port, which boundPort reads back.
  int server = holdPort(0, true);
  ASSERT_GE(server, 0);
  EXPECT_TRUE(waitPort(listenAddress(boundPort(server)), 2s));
  ::close(server);
}

TEST(WaitPort, KeepsTryingUntilTheServerListens) {
  int fd = holdPort(0, false, /*reuse=*/true);
  ASSERT_GE(fd, 0);
  int port = boundPort(fd);
  // The socket is bound but refuses connections for 600 ms, so waitPort must keep retrying after
  // refusals.
  std::thread late([fd] {
    std::this_thread::sleep_for(600ms);
    ::listen(fd, 8);
  });
  EXPECT_TRUE(waitPort(listenAddress(port), 5s));
  late.join();
  ::close(fd);
}

TEST(WaitPort, GivesUpAfterTheLimit) {
  int fd = holdPort(0, false);  // bound, never listening: refused
  ASSERT_GE(fd, 0);
  BusyPort busy(0);
  ASSERT_TRUE(busy.held());
  // Refused at once; hanging until the attempt's own time-out; unusable.
  for (const std::string& address :
       {listenAddress(boundPort(fd)), listenAddress(boundPort(busy.listener)), std::string("no address")}) {
    auto start = std::chrono::steady_clock::now();
    // Each kind of failure must still take the whole 500 ms limit rather than return early.
    EXPECT_FALSE(waitPort(address, 500ms)) << address;
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms) << address;
  }
  ::close(fd);
}
