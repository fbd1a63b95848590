#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include "core/files.h"
#include "server/busy_port.h"
#include "server/device_identity.h"
#include "server/php_discovery.h"
#include "support/launcher.h"
#include "support/processes.h"

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

namespace {

// The dialog text expected whenever the server never becomes reachable. It names port 8091 even
// when every candidate port was busy.
const std::string kNotReady8091 =
    "Ο διακομιστής δεν άνοιξε στη θύρα 8091.\nΔες το αρχείο vux.log στις Υποστήριξη εφαρμογών.";

// The support folder under HOME; machine.id, vux.log and data/ are read from here.
std::string supportDir(const std::string& home) {
  return home + "/Library/Application Support/Vorkanta Vux";
}

// A trailing newline adds no empty last element, because getline stops at end of input.
Args lines(const std::string& text) {
  Args out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The exact argument list of an info dialog as FakeZenity::calls returns it, that is, without the
// first recorded field.
Args infoArgs(const std::string& text) {
  return {"--title=Vorkanta Vux", "--info", "--no-markup", "--ok-label=OK", "--text=" + text};
}

// One HTTP/1.0 request to 127.0.0.1:8091; the body, or none when nothing
// answered there.
std::optional<std::string> get8091(const std::string& path) {
  // SOCK_CLOEXEC keeps this socket out of any process the test starts afterwards.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(8091);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A 2-second receive timeout bounds the read loop if the server accepts the connection but never
  // answers or closes it.
  timeval timeout{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::optional<std::string> body;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1:8091\r\n\r\n";
    (void)!::write(fd, request.data(), request.size());
    std::string response;
    char buf[4096];
    // The request is HTTP/1.0 without keep-alive, so the server closes the connection after
    // replying and reading until 0 collects the whole reply. A timeout returns -1 and ends the
    // loop with whatever has arrived.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) response.append(buf, static_cast<size_t>(n));
    size_t split = response.find("\r\n\r\n");
    // Only a reply with a status line and a header end counts. For example, "HTTP/1.1 200
    // OK\r\n...\r\n\r\n1234" yields "1234", while a refused connect or a non-HTTP reply leaves the
    // optional empty.
    if (response.rfind("HTTP/1.", 0) == 0 && split != std::string::npos) body = response.substr(split + 4);
  }
  ::close(fd);
  return body;
}

// Ends whatever a failed run left running under the test's folder (a server
// whose launcher was killed, the stand-in interpreter).
struct Leftovers {
  // Folder whose processes, matched by executable or working directory, the destructor SIGKILLs.
  std::string dir;
  ~Leftovers() { killProcessesUnder(dir); }
};

}  // namespace

// A stand-in interpreter in the bundle that records how it was started and
// never opens its port: launch mode "web", an inherited VUX_KIOSK.
TEST(ServerE2E, ServerThatNeverOpensItsPortIsFatalNamingThePort) {
  TempDir tmp;
  Leftovers leftovers{tmp.path()};
  std::string bundle = makeTestBundle(tmp.path(), "X.app");
  std::string res = bundle + "/Contents/Resources";
  std::string home = tmp / "home";
  // The script writes its arguments one per line, the sorted VUX_ variables and its own pid under
  // HOME. It prints one line that must reach vux.log, then execs sleep so the process stays alive
  // without ever listening.
  putFile(res + "/php/php",
          "#!/bin/sh\n"
          "printf '%s\\n' \"$@\" > \"$HOME/standin.args\"\n"
          "env | grep -E '^VUX_(KIOSK|DEVICE_ID|DEVICE_NAME|DATA_DIR)=' | sort > \"$HOME/standin.env\"\n"
          "echo $$ > \"$HOME/standin.pid\"\n"
          "echo 'stand-in up'\n"
          "exec sleep 60\n",
          0755);
  // A hand-edited ini that the launcher must replace with kPHPIni before starting the server.
  putFile(res + "/php/php.ini", "; edited by hand\n");
  putFile(supportDir(home) + "/vux.log", "earlier run\n");

  // VUX_KIOSK=0 is inherited deliberately; the server must still see VUX_KIOSK=1.
  LaunchEnv env{.home = home, .zenity = FakeZenity(tmp / "zenity"), .extra = {{"VUX_KIOSK", "0"}}};
  auto start = Clock::now();
  pid_t pid = startLauncher(bundle + "/Contents/MacOS/VorkantaVux", {"web", "noupdate"}, env);
  EXPECT_EQ(waitExit(pid, 40), 1);
  // The launcher keeps waiting for the port for at least 12 seconds before it gives up, and 40
  // seconds bounds the whole run.
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(12));

  EXPECT_EQ(env.zenity->calls(), (std::vector<Args>{infoArgs(kNotReady8091)}));
  EXPECT_EQ(lines(slurp(home + "/standin.args")),
            (Args{"-c", res + "/php/php.ini", "-S", "127.0.0.1:8091", "-t", res + "/app/public",
                  res + "/app/public/router.php"}));
  EXPECT_EQ(slurp(res + "/php/php.ini"), kPHPIni);
  std::string id = slurp(supportDir(home) + "/machine.id");
  // machine.id is 65 bytes long, and its first 64 characters are what the server receives as
  // VUX_DEVICE_ID.
  ASSERT_EQ(id.size(), 65u);
  EXPECT_EQ(slurp(home + "/standin.env"), "VUX_DATA_DIR=" + supportDir(home) + "/data\n" +
                                              "VUX_DEVICE_ID=" + id.substr(0, 64) + "\n" +
                                              "VUX_DEVICE_NAME=" + deviceName() + "\n" +
                                              "VUX_KIOSK=1\n");
  EXPECT_TRUE(fs::is_directory(supportDir(home) + "/data"));
  // The script's output is appended after the earlier contents of vux.log rather than replacing
  // them.
  EXPECT_EQ(slurp(supportDir(home) + "/vux.log"), "earlier run\nstand-in up\n");
}

TEST(ServerE2E, AllFourPortsTakenIsFatalNaming8091) {
  // Each BusyPort occupies one of the four ports the launcher may try. If any of them is already
  // taken outside the test, the test stops instead of giving a misleading result.
  std::vector<std::unique_ptr<BusyPort>> held;
  for (int port : {8091, 8094, 8096, 8098}) {
    held.push_back(std::make_unique<BusyPort>(port));
    ASSERT_TRUE(held.back()->held()) << "port " << port << " is used outside the test";
  }
  TempDir tmp;
  Leftovers leftovers{tmp.path()};
  std::string bundle = makeTestBundle(tmp.path(), "X.app");
  LaunchEnv env{.home = tmp / "home", .zenity = FakeZenity(tmp / "zenity")};
  auto start = Clock::now();
  // The bundle has no php of its own here, so the system interpreter is started and fails to bind.
  pid_t pid = startLauncher(bundle + "/Contents/MacOS/VorkantaVux", {"noupdate"}, env);
  EXPECT_EQ(waitExit(pid, 40), 1);
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(12));
  EXPECT_EQ(env.zenity->calls(), (std::vector<Args>{infoArgs(kNotReady8091)}));
  // Debian's interpreter tried the fallback address and said why it failed.
  std::string log = slurp(supportDir(env.home) + "/vux.log");
  // The address appears in the log only through the interpreter's own output, which shows that it
  // tried 8091.
  EXPECT_NE(log.find("127.0.0.1:8091"), std::string::npos) << log;
}

TEST(ServerE2E, InterpreterThatCannotBeExecutedIsFatal) {
  TempDir tmp;
  Leftovers leftovers{tmp.path()};
  std::string bundle = makeTestBundle(tmp.path(), "X.app");
  std::string php = bundle + "/Contents/Resources/php/bin/php";
  putFile(php, "not a program\n", 0644);  // no execute bit: refused even to root
  LaunchEnv env{.home = tmp / "home", .zenity = FakeZenity(tmp / "zenity")};
  pid_t pid = startLauncher(bundle + "/Contents/MacOS/VorkantaVux", {"noupdate"}, env);
  EXPECT_EQ(waitExit(pid, 30), 1);
  auto calls = env.zenity->calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 5u);
  // The fifth argument is the dialog's --text=. It must start with the fixed failure heading and
  // name the path that could not be run.
  EXPECT_EQ(calls[0][4].rfind("--text=Δεν ξεκίνησε ο διακομιστής:\n", 0), 0u) << calls[0][4];
  EXPECT_NE(calls[0][4].find(php), std::string::npos) << calls[0][4];
}

// Two runs, each ended through the exit flag once the kiosk page has
// reported its load. The test adopts orphans, so a server left running would
// stay visible to it, and a killed one is reaped here.
TEST(ServerE2E, RestartLandsOnTheSamePortAndLeavesNoServerBehind) {
  // Makes this process a subreaper, so the server orphaned when the launcher exits becomes its
  // child and can be reaped with waitpid below.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  TempDir tmp;
  Leftovers leftovers{tmp.path()};
  std::string bundle = makeTestBundle(tmp.path(), "X.app");
  // A page that reports the PHP server's pid, so the test can tell whether the process answering
  // on 8091 belongs to this run.
  putFile(bundle + "/Contents/Resources/app/public/pid.php", "<?php echo getmypid();\n");
  LaunchEnv env{.home = tmp / "home", .zenity = FakeZenity(tmp / "zenity")};
  std::string data = supportDir(env.home) + "/data";

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    pid_t pid = startLauncher(bundle + "/Contents/MacOS/VorkantaVux", {"noupdate"}, env);
    // One line per load of the kiosk page.
    ASSERT_TRUE(eventually(60, [&] {
      auto text = readFile(data + "/reports.log");
      return text && lines(*text).size() == static_cast<size_t>(run + 1);
    }));
    EXPECT_NE(slurp(data + "/reports.log").find("\"event\":\"load\""), std::string::npos);
    // Read before the exit flag is written, while the server still answers.
    std::optional<std::string> phpPid = get8091("/pid.php");
    // An empty exit.flag in the data folder makes the launcher quit, and exit status 0 is
    // expected.
    putFile(data + "/exit.flag", "");
    EXPECT_EQ(waitExit(pid, 20), 0);
    // The body must be a non-empty string of digits before it is parsed as a pid.
    ASSERT_TRUE(phpPid && !phpPid->empty() && phpPid->find_first_not_of("0123456789") == std::string::npos)
        << "port 8091 was not this launcher's server: " << phpPid.value_or("nothing there");

    pid_t server = std::stoi(*phpPid);
    int status = 0;
    // Only a child can be reaped, which the subreaper setting made the server. SIGKILL as its
    // cause of death shows that the launcher killed it rather than leaving it running.
    bool reaped = eventually(5, [&] { return ::waitpid(server, &status, WNOHANG) == server; });
    ASSERT_TRUE(reaped) << "the server outlived the launcher";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
  EXPECT_TRUE(env.zenity->calls().empty());
  std::string log = slurp(supportDir(env.home) + "/vux.log");
  // Both runs must have logged a server start on 8091, so the search is repeated after the first
  // match.
  size_t first = log.find("(http://127.0.0.1:8091) started");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("(http://127.0.0.1:8091) started", first + 1), std::string::npos) << log;
}
