#pragma once
// A real HTTPS server on 127.0.0.1 (python3's ssl) with a CA and a
// certificate made by openssl at test time.

#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

struct TestCertificates {
  std::string caFile;    // the CA that signed the server's certificate
  std::string certFile;  // for IP 127.0.0.1
  std::string keyFile;
};

// Makes a fresh CA and server certificate in `dir`; aborts the test on failure.
TestCertificates makeCertificates(const std::string& dir);

class TestHttpsServer {
 public:
  // Serves from `dir` (routes.json, requests.log) on `port`, 0 for any free one.
  TestHttpsServer(const TestCertificates& certs, const std::string& dir, int port = 0);
  ~TestHttpsServer();
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // How GET `path` is answered from now on: status, body or file, headers,
  // delay, trickle (see https_server.py).
  void route(const std::string& path, const nlohmann::json& answer);
  // Every request so far: {"path": ..., "headers": {...}}.
  std::vector<nlohmann::json> requests() const;

 private:
  std::string dir_;
  nlohmann::json routes_ = nlohmann::json::object();
  pid_t pid_ = -1;
  int port_ = 0;
};
