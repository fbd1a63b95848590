/*
 * Exercises httpsGet and fetchManifest against a real TLS server on the loopback address. The
 * tests cover the manifest request and its headers, refused statuses and bodies, the redirect
 * limit, the allowed schemes, certificate checking, the overall time limit and an unreachable
 * port. Each test builds its own Fixture, so certificates and server are fresh.
 */
#include "update/https.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "https_fixture.h"
#include "support/temp_dir.h"
#include "update/check.h"

using namespace std::chrono_literals;

namespace {

// Members are built in declaration order: the folder exists before the certificates, and the
// certificates before the server. The server is killed before the folder is removed.
struct Fixture {
  TempDir tmp;
  TestCertificates certs = makeCertificates(tmp / "certs");
  TestHttpsServer server{certs, tmp.path()};

  UpdateServer updateServer() const { return {server.baseUrl(), certs.caFile}; }

  // GET through httpsGet, the body collected.
  Result<long> get(const std::string& url, std::string* body = nullptr,
                   std::chrono::milliseconds timeout = 12s, const std::string& ca = "<test CA>") {
    // The "<test CA>" default selects the fixture's CA file; any other value, the empty string
    // included, is passed as given.
    return httpsGet({url, {}, timeout, ca == "<test CA>" ? certs.caFile : ca},
                    [body](long, std::string_view piece) -> Result<> {
                      // Every piece is appended when a body is wanted, and success is returned for
                      // each piece.
                      if (body) body->append(piece);
                      return {};
                    });
  }
};

}  // namespace

TEST(Https, ManifestRequest) {
  Fixture f;
  f.server.route("/vux/update/latest.json",
                 {{"body", R"({"version":"1.5.12","mac_sha256":"ab","free":true})"}});
  auto manifest = fetchManifest(f.updateServer());
  ASSERT_TRUE(manifest) << manifest.error().message;
  EXPECT_EQ(manifest->Version, "1.5.12");
  EXPECT_EQ(manifest->MacSHA256, "ab");
  EXPECT_TRUE(manifest->Free);
  auto requests = f.server.requests();
  // Exactly one request: the manifest is fetched once, with no retry.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["path"], "/vux/update/latest.json");
  // The user agent carries the build's own version.
  EXPECT_EQ(requests[0]["headers"]["User-Agent"], "VorkantaVux-Mac/1.5.11");
  EXPECT_EQ(requests[0]["headers"]["Cache-Control"], "no-cache");
}

TEST(Https, ManifestFailures) {
  Fixture f;
  struct Case {
    nlohmann::json answer;
    std::string error;  // exact, or the start of the reader's text
  } cases[] = {
      {{{"status", 404}, {"body", "gone"}}, "latest.json HTTP 404"},
      {{{"status", 304}}, "latest.json HTTP 304"},
      {{{"status", 204}}, "latest.json HTTP 204"},
      {{{"status", 500}, {"body", R"({"version":"9.9.9"})"}}, "latest.json HTTP 500"},
      {{{"body", ""}}, "[json.exception.parse_error.101]"},
      {{{"body", "<html>"}}, "[json.exception.parse_error.101]"},
      {{{"body", R"({"version":1.6})"}}, "latest.json: \"version\" is number"},
  };
  // The route is replaced each round on the same server. A 500 with a well-formed body is still
  // refused, so the status is judged before the body.
  for (const auto& c : cases) {
    f.server.route("/vux/update/latest.json", c.answer);
    auto manifest = fetchManifest(f.updateServer());
    ASSERT_FALSE(manifest) << c.answer.dump();
    EXPECT_TRUE(manifest.error().message.starts_with(c.error))
        << c.answer.dump() << ": " << manifest.error().message;
  }
}

TEST(Https, RedirectsUpToTen) {
  Fixture f;
  std::string body;
  // The /redirect/ paths are answered by the server script itself, not routed here; ten hops
  // arrive, and an eleventh fails.
  auto ten = f.get(f.server.baseUrl() + "/redirect/10", &body);
  ASSERT_TRUE(ten) << ten.error().message;
  EXPECT_EQ(*ten, 200);
  EXPECT_EQ(body, "arrived");

  auto eleven = f.get(f.server.baseUrl() + "/redirect/11");
  ASSERT_FALSE(eleven);
  EXPECT_NE(eleven.error().message.find("redirects"), std::string::npos) << eleven.error().message;
}

TEST(Https, OnlyHttpAndHttpsAreFollowed) {
  Fixture f;
  TempDir files;
  putFile(files / "secret", "local file");
  f.server.route("/to-file", {{"status", 302}, {"headers", {{"Location", "file://" + files / "secret"}}}});
  f.server.route("/to-ftp", {{"status", 302}, {"headers", {{"Location", "ftp://127.0.0.1/x"}}}});
  // Two redirects from https to file and ftp, then three non-http URLs given directly; each must
  // fail with nothing of the local file in the body.
  for (const std::string& url : {f.server.baseUrl() + "/to-file", f.server.baseUrl() + "/to-ftp",
                                 "file://" + files / "secret", std::string("ftp://127.0.0.1:1/x"),
                                 std::string("gopher://127.0.0.1/")}) {
    std::string body;
    auto got = f.get(url, &body);
    EXPECT_FALSE(got) << url;
    EXPECT_EQ(body, "") << url;
  }
}

TEST(Https, CertificateIsVerified) {
  Fixture f;
  // The same server without the test CA: the system's store does not know it.
  auto untrusted = f.get(f.server.baseUrl() + "/redirect/0", nullptr, 12s, "");
  ASSERT_FALSE(untrusted);
  EXPECT_NE(untrusted.error().message.find("certificate"), std::string::npos) << untrusted.error().message;

  // A server whose certificate another CA signed.
  TempDir other;
  // The client trusts only the fixture's CA, so this server's certificate, signed by a different
  // CA, must be refused.
  TestCertificates stranger = makeCertificates(other / "certs");
  TestHttpsServer impostor(stranger, other.path());
  auto refused = f.get(impostor.baseUrl() + "/redirect/0");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("certificate"), std::string::npos) << refused.error().message;
}

TEST(Https, TimeLimitCoversTheWholeExchange) {
  Fixture f;
  f.server.route("/slow-start", {{"delay", 30}, {"body", "late"}});
  f.server.route("/slow-body", {{"body", std::string(1000, 'x')},
                                {"trickle", {{"bytes", 10}, {"then_sleep", 30}}}});
  for (const char* path : {"/slow-start", "/slow-body"}) {
    // Both 30-second waits far outlast the 1.5 s limit: one stalls before any reply, the other
    // after its first 10 bytes.
    auto got = f.get(f.server.baseUrl() + path, nullptr, 1500ms);
    ASSERT_FALSE(got) << path;
    EXPECT_NE(got.error().message.find("timed out"), std::string::npos) << path << ": " << got.error().message;
  }
}

TEST(Https, NobodyListening) {
  // A port that was free a moment ago.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding port 0 lets the kernel pick a free loopback port; closing the socket leaves that port
  // with no listener.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  std::string url = "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/vux/update/latest.json";
  auto got = httpsGet({url, {}, 12s, ""}, [](long, std::string_view) -> Result<> { return {}; });
  ASSERT_FALSE(got);
  // "onnect" matches both "Connect" and "connect".
  EXPECT_NE(got.error().message.find("onnect"), std::string::npos) << got.error().message;
}
