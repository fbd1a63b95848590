/*
 * End-to-end test: a bundle placed under a fake home's Downloads folder is started with relocation
 * on, and it must copy itself to the home Desktop, exit with status 0 and leave the original in
 * place. Three helpers then poll the running copy. runsFrom checks which process executes the
 * installed launcher. announcedPort reads the port its PHP server wrote to the log. statusLine
 * checks that this port answers HTTP. Last, the update log must hold no relocate failure, and
 * every process under the temp folder is killed.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

#include "support/launcher.h"
#include "support/processes.h"

namespace fs = std::filesystem;

namespace {

// The status line of GET / on the loopback port; empty when nothing answers.
std::string statusLine(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::string request = "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buf[512];
      ssize_t n;
      // Reading stops at the first CRLF or when the peer closes, so only the status line is waited
      // for and the rest of the reply is ignored.
      while (reply.find("\r\n") == std::string::npos && (n = ::read(fd, buf, sizeof buf)) > 0) {
        reply.append(buf, static_cast<size_t>(n));
      }
    }
  }
  ::close(fd);
  // With no CRLF received, find gives npos and substr returns the whole reply, which is empty when
  // connect, write or read failed.
  return reply.substr(0, reply.find("\r\n"));
}

// The port the copy's PHP server announced in its log; 0 before that.
int announcedPort(const std::string& serverLog) {
  std::smatch m;
  std::string log = slurp(serverLog);
  static const std::regex started(R"(Development Server \(http://127\.0\.0\.1:(\d+)\) started)");
  return std::regex_search(log, m, started) ? std::stoi(m[1]) : 0;
}

bool runsFrom(const std::string& executable) {
  // Only processes reported under the bundle's MacOS folder are checked, each by its /proc exe
  // link. A process that ends between listing and reading gives an empty path through ec and does
  // not match.
  for (pid_t pid : processesUnder(fs::path(executable).parent_path().string())) {
    std::error_code ec;
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == executable) return true;
  }
  return false;
}

}  // namespace

TEST(RelocateE2E, DownloadedBundleMovesToDesktopAndStartsThere) {
  TempDir tmp;
  std::string home = tmp / "home";
  std::string original = makeTestBundle(home + "/Downloads", "VorkantaVux.app");
  // The copy starts without "noupdate": its update check must stay on this
  // machine, so the bundle carries the launcher built for the test port.
  fs::copy_file(VUX_TESTUPDATE_EXECUTABLE, original + "/Contents/MacOS/VorkantaVux",
                fs::copy_options::overwrite_existing);
  std::string installed = home + "/Desktop/VorkantaVux.app";
  std::string installedLauncher = installed + "/Contents/MacOS/VorkantaVux";
  LaunchEnv env{.home = home, .zenity = FakeZenity(tmp / "zenity"), .skipRelocate = false};

  pid_t pid = startLauncher(original + "/Contents/MacOS/VorkantaVux", {}, env);
  // The first launcher must hand over and exit within 60 seconds. A leftover .new folder would
  // mean the staging copy was never moved into place.
  EXPECT_EQ(waitExit(pid, 60), 0);
  EXPECT_TRUE(fs::is_regular_file(installedLauncher));
  EXPECT_FALSE(fs::exists(installed + ".new"));
  EXPECT_TRUE(fs::exists(original + "/Contents/MacOS/VorkantaVux")) << "the original stays";

  // The copy runs from the home install location and its server answers.
  EXPECT_TRUE(eventually(20, [&] { return runsFrom(installedLauncher); }));
  std::string serverLog = home + "/Library/Application Support/Vorkanta Vux/vux.log";
  int port = 0;
  EXPECT_TRUE(eventually(20, [&] { return (port = announcedPort(serverLog)) != 0; }))
      << slurp(serverLog);
  if (port != 0) {
    std::string status;
    EXPECT_TRUE(eventually(20, [&] { return (status = statusLine(port)).starts_with("HTTP/1."); }))
        << status;
  }
  std::string updateLog = slurp(home + "/Library/Application Support/Vorkanta Vux/vux-update.log");
  // Any "relocate: " entry in the update log means the relocation step logged a failure, even
  // though a copy started.
  EXPECT_EQ(updateLog.find("relocate: "), std::string::npos) << updateLog;

  // The copy and its server outlive the launcher the test started, so they are killed here and the
  // temp folder must hold no process afterwards.
  killProcessesUnder(tmp.path());
  EXPECT_TRUE(processesUnder(tmp.path()).empty());
}
