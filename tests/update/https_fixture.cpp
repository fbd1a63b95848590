/*
 * Runs the HTTPS server as a python3 child and talks to it only through files. routes.json goes
 * in; the chosen port and one JSON line per request, in requests.log, come out.
 */
#include "https_fixture.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "support/launcher.h"
#include "support/temp_dir.h"

TestCertificates makeCertificates(const std::string& dir) {
  std::string cmd = std::string("'") + VUX_UPDATE_TEST_DIR + "/make-test-certs.sh' '" + dir + "'";
  int rc = std::system(cmd.c_str());
  // A failing script is recorded as a test failure, yet the three paths are returned anyway.
  EXPECT_EQ(rc, 0) << cmd;
  return {dir + "/ca.pem", dir + "/server.pem", dir + "/server.key"};
}

TestHttpsServer::TestHttpsServer(const TestCertificates& certs, const std::string& dir, int port)
    : dir_(dir) {
  // Start with no routes, and drop any stale port file, which would otherwise look like a server
  // already up.
  putFile(dir_ + "/routes.json", "{}");
  ::unlink((dir_ + "/port").c_str());
  std::string script = std::string(VUX_UPDATE_TEST_DIR) + "/https_server.py";
  std::string portText = std::to_string(port);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execl("/usr/bin/python3", "python3", script.c_str(), certs.certFile.c_str(),
            certs.keyFile.c_str(), portText.c_str(), dir_.c_str(), nullptr);
    ::_exit(127);
  }
  // A busy machine may take a while to start python.
  bool up = eventually(30, [&] { return slurp(dir_ + "/port") != "<missing>"; });
  EXPECT_TRUE(up) << "the test HTTPS server did not start";
  // If the server never came up, port_ stays 0.
  if (up) port_ = std::stoi(slurp(dir_ + "/port"));
}

TestHttpsServer::~TestHttpsServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void TestHttpsServer::route(const std::string& path, const nlohmann::json& answer) {
  routes_[path] = answer;
  putFile(dir_ + "/routes.json.tmp", routes_.dump());
  // Each route is written aside and then renamed, so the server never reads a half-written routes
  // file; every route given so far is rewritten each time.
  std::rename((dir_ + "/routes.json.tmp").c_str(), (dir_ + "/routes.json").c_str());
}

std::vector<nlohmann::json> TestHttpsServer::requests() const {
  std::vector<nlohmann::json> out;
  std::ifstream log(dir_ + "/requests.log");
  std::string line;
  while (std::getline(log, line)) out.push_back(nlohmann::json::parse(line));
  return out;
}
