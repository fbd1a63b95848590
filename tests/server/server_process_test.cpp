/*
 * Tests for building and starting the PHP built-in server. serverCommand turns a ServerSetup and a
 * listen address into a Command, and serverEnvironment merges the VUX_ variables into an inherited
 * environment. startServer launches /usr/bin/php against a copy of the development application.
 * Each started server is awaited with waitReady, queried over HTTP with libcurl, and ended by
 * running the ExitSteps that startServer filled in, after which it must have died of SIGKILL and
 * its log descriptor must be closed.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <curl/curl.h>
#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "server/listen.h"
#include "server/server_process.h"
#include "support/processes.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

struct Response {
  long status = 0;
  std::string body;
};

// GETs a URL with a 10-second limit. The status stays 0 when the transfer fails, so a failed
// request never equals 200. The unary + turns the captureless lambda into the plain function
// pointer that curl's write callback needs.
Response httpGet(const std::string& url) {
  Response r;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION,
                   +[](char* data, size_t size, size_t n, void* out) {
                     static_cast<std::string*>(out)->append(data, size * n);
                     return size * n;
                   });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(curl);
  return r;
}

// The development application plus a page that shows what PHP was given.
struct AppFixture {
  TempDir tmp;
  // Members are initialized in declaration order, so tmp exists before these paths are built from
  // it.
  std::string webApp = tmp / "Resources/app";
  std::string dataDir = tmp / "support/data";
  std::string log = tmp / "support/vux.log";

  AppFixture() {
    fs::create_directories(tmp / "Resources");
    // Copies the whole development app from the source tree, then adds env.php, which answers with
    // the four VUX_ variables, PWD and its own pid as JSON.
    fs::copy(std::string(VUX_SOURCE_DIR) + "/app", webApp, fs::copy_options::recursive);
    putFile(webApp + "/public/env.php",
            "<?php\nheader('Content-Type: application/json');\n"
            "echo json_encode(['kiosk' => getenv('VUX_KIOSK'), 'id' => getenv('VUX_DEVICE_ID'),\n"
            "  'name' => getenv('VUX_DEVICE_NAME'), 'data' => getenv('VUX_DATA_DIR'),\n"
            "  'pwd' => getenv('PWD'), 'pid' => getmypid()]);\n");
    fs::create_directories(dataDir);
  }
  // A test that failed before its exit steps must not leave a server behind.
  ~AppFixture() { killProcessesUnder(tmp.path()); }

  // The device id is "c0ffee" plus 58 zeros, 64 characters in all. The name contains < and > so
  // the pages can be checked for HTML escaping.
  ServerSetup setup(PHPInterpreter php = {"/usr/bin/php", ""}) const {
    return {php, webApp, "c0ffee" + std::string(58, '0'), "Εργαστήριο <1>", dataDir};
  }
};

// How the started child ended; 0 while it still runs.
int endSignal(pid_t pid) {
  // Polls up to 250 times at 20 ms, about 5 seconds. It returns the signal number when a signal
  // ended the child and -1 for a normal exit.
  int status = 0;
  for (int i = 0; i < 250; ++i) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    ::usleep(20000);
  }
  return 0;
}

// fcntl fails with EBADF only on a closed descriptor, so any other outcome counts as open.
bool fdOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

// With an ini, the arguments start with -c and the ini path; with an empty iniFile they start at
// -S. The document root is app/public, router.php is passed as the router script, and the working
// directory is the app folder.
TEST(ServerCommand, ArgumentsWithAndWithoutIni) {
  ServerSetup setup{{"/b/php/php", "/b/php/php.ini"}, "/b/app", "id", "name", "/d/data"};
  Command cmd = serverCommand(setup, "127.0.0.1:8094");
  EXPECT_EQ(cmd.program, "/b/php/php");
  EXPECT_EQ(cmd.args, (Args{"-c", "/b/php/php.ini", "-S", "127.0.0.1:8094", "-t", "/b/app/public",
                            "/b/app/public/router.php"}));
  EXPECT_EQ(cmd.workDir, "/b/app");
  setup.php = {"/usr/bin/php", ""};
  EXPECT_EQ(serverCommand(setup, "127.0.0.1:8091").args,
            (Args{"-S", "127.0.0.1:8091", "-t", "/b/app/public", "/b/app/public/router.php"}));
}

// The inherited VUX_KIOSK and VUX_DATA_DIR entries are dropped, and the four launcher values are
// appended in a fixed order. VUX_KIOSK_EXTRA, which only shares a prefix, and a bare
// "VUX_DEVICE_ID" entry without '=' stay where they were, and PWD passes through unchanged.
TEST(ServerCommand, EnvironmentReplacesInheritedNames) {
  ServerSetup setup{{"php", ""}, "/b/app", "ID", "Mac", "/d/data"};
  Args env = serverEnvironment({"PATH=/bin", "VUX_KIOSK=0", "PWD=/elsewhere", "VUX_DATA_DIR=/old",
                                "VUX_KIOSK_EXTRA=kept", "VUX_DEVICE_ID"},
                               setup);
  EXPECT_EQ(env, (Args{"PATH=/bin", "PWD=/elsewhere", "VUX_KIOSK_EXTRA=kept", "VUX_DEVICE_ID",
                       "VUX_KIOSK=1", "VUX_DEVICE_ID=ID", "VUX_DEVICE_NAME=Mac",
                       "VUX_DATA_DIR=/d/data"}));
}

TEST(StartServer, RealPHPServesTheApplicationWithItsEnvironment) {
  AppFixture app;
  putFile(app.log, "earlier run\n");
  // These are set in the test process, so the server inherits them. VUX_KIOSK and VUX_DATA_DIR
  // must come out overridden, while PWD comes out as given.
  ScopedEnv kiosk("VUX_KIOSK", "0");
  ScopedEnv data("VUX_DATA_DIR", "/somewhere/else");
  ScopedEnv pwd("PWD", "/inherited/pwd");

  ExitSteps exitSteps;
  auto server = startServer(app.setup(), exitSteps);
  ASSERT_TRUE(server) << server.error().message;
  ASSERT_TRUE(waitReady(*server));
  EXPECT_EQ(server->listen, "127.0.0.1:8091");
  ASSERT_GE(server->logFd, 0);

  std::string base = "http://" + server->listen + "/";
  Response env = httpGet(base + "env.php");
  ASSERT_EQ(env.status, 200);
  auto j = nlohmann::json::parse(env.body);
  EXPECT_EQ(j["kiosk"], "1");
  EXPECT_EQ(j["id"], app.setup().deviceId);
  EXPECT_EQ(j["name"], "Εργαστήριο <1>");
  EXPECT_EQ(j["data"], app.dataDir);
  EXPECT_EQ(j["pwd"], "/inherited/pwd");
  // PHP moves into a script's folder while it runs it; the process itself
  // was started in the web application directory.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(server->pid) + "/cwd"), app.webApp);
  // The pid reported by PHP equals the one startServer returned, so the started process is the
  // interpreter itself.
  EXPECT_EQ(j["pid"], server->pid);

  struct Page {
    std::string path, heading;
  } pages[] = {{"kiosk", "Λειτουργία Kiosk"}, {"web", "Λειτουργία Online"}, {"studio/login", "Studio — Σύνδεση"}};
  for (const Page& p : pages) {
    Response page = httpGet(base + p.path);
    EXPECT_EQ(page.status, 200) << p.path;
    EXPECT_NE(page.body.find(p.heading), std::string::npos) << p.path;
    EXPECT_NE(page.body.find("Εργαστήριο &lt;1&gt;"), std::string::npos) << p.path;
    EXPECT_NE(page.body.find(app.setup().deviceId), std::string::npos) << p.path;
  }

  // Running the exit steps must SIGKILL the server and close the log descriptor. The log keeps its
  // earlier line at the start and gains the server's start line and request lines.
  exitSteps.run();
  EXPECT_EQ(endSignal(server->pid), SIGKILL);
  EXPECT_FALSE(fdOpen(server->logFd));
  std::string log = slurp(app.log);
  EXPECT_EQ(log.rfind("earlier run\n", 0), 0u) << log;
  EXPECT_NE(log.find("Development Server (http://127.0.0.1:8091) started"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /env.php"), std::string::npos) << log;
}

// The first server closed its connections itself, so they linger in
// TIME_WAIT on 8091; a second start right after must land there again.
TEST(StartServer, RestartRightAfterwardsKeepsThePort) {
  AppFixture app;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ExitSteps exitSteps;
    auto server = startServer(app.setup(), exitSteps);
    ASSERT_TRUE(server) << server.error().message;
    ASSERT_TRUE(waitReady(*server));
    EXPECT_EQ(server->listen, "127.0.0.1:8091");
    EXPECT_EQ(httpGet("http://127.0.0.1:8091/kiosk").status, 200);
    exitSteps.run();
    EXPECT_EQ(endSignal(server->pid), SIGKILL);
  }
}

TEST(StartServer, UnopenableLogSendsOutputNowhere) {
  AppFixture app;
  fs::create_directories(app.log);  // a directory cannot be opened for writing
  ExitSteps exitSteps;
  auto server = startServer(app.setup(), exitSteps);
  ASSERT_TRUE(server) << server.error().message;
  // When the log cannot be opened, logFd is -1, yet the server still starts and serves pages.
  EXPECT_EQ(server->logFd, -1);
  ASSERT_TRUE(waitReady(*server));
  EXPECT_EQ(httpGet("http://" + server->listen + "/kiosk").status, 200);
  exitSteps.run();
  EXPECT_EQ(endSignal(server->pid), SIGKILL);
}

TEST(StartServer, InterpreterThatCannotStart) {
  AppFixture app;
  ExitSteps exitSteps;
  // With a path that does not exist, startServer itself fails, and its message starts with the
  // fixed heading and names that path.
  auto server = startServer(app.setup({app.tmp / "no-php", ""}), exitSteps);
  ASSERT_FALSE(server);
  const std::string& message = server.error().message;
  EXPECT_EQ(message.rfind("Δεν ξεκίνησε ο διακομιστής:\n", 0), 0u) << message;
  EXPECT_NE(message.find(app.tmp / "no-php"), std::string::npos) << message;
}
