// DoGet against real loopback servers: the request bytes, redirects, TLS verification, bodies
// and connection reuse. Each case runs the get driver, a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "net/base64.h"
#include "support/fixtures.h"
#include "support/forward_proxy.h"
#include "support/silent_resolver.h"
#include "unit/net/get_outcome.h"

namespace orvane::test {
namespace {

const std::string kUserAgent = "User-Agent: orvane-fetch/" ORVANE_VERSION "\r\n";

ServerOptions WithCert(const std::string& cert) {
  ServerOptions options;
  options.cert = cert;
  return options;
}

std::string Port(const ReleaseServer& server) {
  return std::to_string(server.port());
}

TEST(HttpRequest, BytesOfADirectRequest) {
  ReleaseServer server;
  server.SetRoutes(R"({"*": {"body": "ok"}})");
  const GetOutcome got =
      RunGet(server.base() + "/a%20b/c d?x=1&y=%zz&n=\xC3\xA9t\xC3\xA9 z#frag", DriverEnv());
  EXPECT_EQ(got.error, "");
  ASSERT_EQ(got.status, 200);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].raw,
            "GET /a%20b/c%20d?x=1&y=%zz&n=\xC3\xA9t\xC3\xA9%20z HTTP/1.1\r\nHost: 127.0.0.1:" +
                Port(server) + "\r\n" + kUserAgent + "Accept-Encoding: gzip\r\n\r\n");

  // With user information: Authorization, Basic, name and password decoded.
  RunGet("https://us%3Aer:p%40ss@127.0.0.1:" + Port(server) + "/u", DriverEnv());
  const auto again = server.Requests();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1].raw, "GET /u HTTP/1.1\r\nHost: 127.0.0.1:" + Port(server) + "\r\n" +
                              kUserAgent + "Authorization: Basic " +
                              net::EncodeBase64("us:er:p@ss") +
                              "\r\nAccept-Encoding: gzip\r\n\r\n");
  // A user name alone still encodes the colon.
  RunGet("https://solo@127.0.0.1:" + Port(server) + "/s", DriverEnv());
  EXPECT_NE(server.Requests().back().raw.find("Authorization: Basic " + net::EncodeBase64("solo:")),
            std::string::npos);
}

TEST(HttpRequest, BytesOfARedirectFromHttpToHttps) {
  ServerOptions plain;
  plain.tls = false;
  ReleaseServer from(plain);
  ReleaseServer to;
  from.SetRoutes(R"({"/start": {"status": 302, "reason": "Found", "headers": [["Location", ")" +
                 to.base() + R"(/next"]]}})");
  to.SetRoutes(R"({"/next": {"body": "arrived"}})");
  const GetOutcome got =
      RunGet("http://u:pw@127.0.0.1:" + Port(from) + "/start?q=\xC3\xA9#frag", DriverEnv());
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.body, "arrived");
  ASSERT_EQ(from.Requests().size(), 1u);
  EXPECT_EQ(from.Requests()[0].raw,
            "GET /start?q=\xC3\xA9 HTTP/1.1\r\nHost: 127.0.0.1:" + Port(from) + "\r\n" +
                kUserAgent + "Authorization: Basic " + net::EncodeBase64("u:pw") +
                "\r\nAccept-Encoding: gzip\r\n\r\n");
  ASSERT_EQ(to.Requests().size(), 1u);
  EXPECT_EQ(to.Requests()[0].raw, "GET /next HTTP/1.1\r\nHost: 127.0.0.1:" + Port(to) + "\r\n" +
                                      kUserAgent + "Referer: http://127.0.0.1:" + Port(from) +
                                      "/start?q=\xC3\xA9\r\nAccept-Encoding: gzip\r\n\r\n");
}

class Redirects : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetRoutes(R"({
      "/loop": {"status": 302, "headers": [["Location", "/loop"]]},
      "/nolocation": {"status": 302, "body": "lost"},
      "/empty": {"status": 301, "headers": [["Location", ""]]},
      "/rel/a": {"status": 301, "headers": [["Location", "b?z=1"]]},
      "/rel/b": {"body": "rel b"},
      "/see": {"status": 303, "headers": [["Location", "/rel/b"]]},
      "/temp": {"status": 307, "headers": [["Location", "{base}/rel/b"]]},
      "/perm": {"status": 308, "reason": "Permanent Redirect",
                "headers": [["Location", "/rel/b"]], "body": "perm page"},
      "/badloc": {"status": 302, "headers": [["Location", "%zz"]]},
      "/404": {"status": 404, "reason": "Not Found", "body": "missing page"},
      "/500": {"status": 500, "reason": "Internal Server Error", "body": "oops"}})");
  }
  std::string Url(const std::string& path) const { return server_.base() + path; }
  std::vector<std::string> RequestsFor(const std::string& target) const {
    std::vector<std::string> out;
    for (const auto& r : server_.Requests()) {
      if (r.raw.rfind("GET " + target + " ", 0) == 0) out.push_back(r.raw);
    }
    return out;
  }
  ReleaseServer server_;
};

TEST_F(Redirects, FinalResponsesAndFailures) {
  const struct {
    std::string path;
    std::string error;
    int status;
    std::string body;
  } cases[] = {
      {"/loop", "Get /loop: stopped after 10 redirects", 0, ""},
      {"/nolocation", "Get : 302 response missing Location header", 0, ""},
      {"/empty", "Get : 301 response missing Location header", 0, ""},
      {"/badloc", "Get %zz: parse %zz: invalid URL escape \"%zz\"", 0, ""},
      {"/rel/a", "", 200, "rel b"},
      {"/see", "", 200, "rel b"},
      {"/temp", "", 200, "rel b"},
      {"/perm", "", 308, "perm page"},
      {"/404", "", 404, "missing page"},
      {"/500", "", 500, "oops"},
  };
  std::vector<std::string> args;
  for (const auto& c : cases) args.push_back(Url(c.path));
  const std::vector<GetOutcome> got = RunGets(args);
  ASSERT_EQ(got.size(), std::size(cases)) << (got.empty() ? "" : got[0].error);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].error, cases[i].error) << cases[i].path;
    EXPECT_EQ(got[i].status, cases[i].status) << cases[i].path;
    EXPECT_EQ(got[i].body, cases[i].body) << cases[i].path;
  }
  EXPECT_EQ(RequestsFor("/loop").size(), 10u);
  EXPECT_EQ(RequestsFor("/rel/b?z=1").size(), 1u);  // the relative Location, resolved
}

TEST_F(Redirects, RefererAndAuthorizationRules) {
  // https to https: no Referer. A relative Location keeps the user information, so
  // Authorization follows; an absolute one without it drops Authorization.
  const std::string withUser = "https://u:p@127.0.0.1:" + std::to_string(server_.port());
  const std::vector<GetOutcome> got = RunGets({withUser + "/rel/a", withUser + "/temp"});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].body, "rel b");
  EXPECT_EQ(got[1].body, "rel b");
  const auto relative = RequestsFor("/rel/b?z=1");
  ASSERT_EQ(relative.size(), 1u);
  EXPECT_NE(relative[0].find("Authorization: Basic " + net::EncodeBase64("u:p")),
            std::string::npos);
  EXPECT_EQ(relative[0].find("Referer"), std::string::npos);
  const auto absolute = RequestsFor("/rel/b");
  ASSERT_EQ(absolute.size(), 1u);
  EXPECT_EQ(absolute[0].find("Authorization"), std::string::npos);
  EXPECT_EQ(absolute[0].find("Referer"), std::string::npos);
}

TEST(HttpsVerification, CertificateFailureTexts) {
  const TestCerts& certs = TestCerts::Get();
  ReleaseServer good;
  ReleaseServer expired(WithCert("expired"));
  ReleaseServer wrong(WithCert("wrongname"));
  ReleaseServer ipOnly(WithCert("ipv4only"));
  ReleaseServer cnWithIp(WithCert("cnwithip"));
  ReleaseServer cnOnly(WithCert("cnonly"));
  for (ReleaseServer* s : {&good, &expired, &wrong, &ipOnly, &cnWithIp, &cnOnly}) {
    s->SetRoutes(R"({"*": {"body": "secret"}})");
  }
  const std::string p = "/x";
  const struct {
    std::string url;
    std::string error;
  } cases[] = {
      {expired.base() + p, "x509: certificate has expired or is not yet valid"},
      {wrong.base() + p,
       "x509: cannot validate certificate for 127.0.0.1 because it doesn't contain any IP SANs"},
      {"https://localhost:" + Port(wrong) + p,
       "x509: certificate is valid for wrong.example, other.example, not localhost"},
      {"https://localhost:" + Port(ipOnly) + p,
       "x509: certificate is valid for 127.0.0.1, not localhost"},
      {ipOnly.base() + p, ""},
      {"https://localhost:" + Port(good) + p, ""},
      // A DNS host is matched against the common name when there are no DNS names, whatever
      // IP addresses there are; an IP host against the IP addresses alone.
      {"https://localhost:" + Port(cnWithIp) + p, ""},
      {cnWithIp.base() + p, "x509: certificate is valid for 127.0.0.9, not 127.0.0.1"},
      {"https://localhost:" + Port(cnOnly) + p,
       "x509: certificate is valid for 127.0.0.1, not localhost"},
      {cnOnly.base() + p,
       "x509: cannot validate certificate for 127.0.0.1 because it doesn't contain any IP SANs"},
  };
  std::vector<std::string> args;
  for (const auto& c : cases) args.push_back(c.url);
  const std::vector<GetOutcome> got = RunGets(args);
  ASSERT_EQ(got.size(), std::size(cases)) << (got.empty() ? "" : got[0].error);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].error,
              cases[i].error.empty() ? "" : "Get " + cases[i].url + ": " + cases[i].error);
    EXPECT_EQ(got[i].body, cases[i].error.empty() ? "secret" : "");
  }
  // Only the server's certificate was ever sent to: no failed case reached the request.
  for (ReleaseServer* s : {&expired, &wrong, &cnOnly}) EXPECT_TRUE(s->Requests().empty());

  // A CA that signed nothing here as the only system root.
  const GetOutcome unknown = RunGet(good.base() + p, DriverEnv({{"SSL_CERT_FILE", certs.otherCa}}));
  EXPECT_EQ(unknown.error,
            "Get " + good.base() + p + ": x509: certificate signed by unknown authority");
}

TEST(HttpsVerification, ServerNameOnlyForDnsHosts) {
  const TestCerts& certs = TestCerts::Get();
  ScratchDir scratch;
  BackgroundProcess server({ORVANE_PYTHON, std::string(ORVANE_FIXTURES) + "/sni_server.py",
                            "--cert", certs.Cert("server"), "--key", certs.Key("server")},
                           scratch / "sni.err");
  const std::string port = std::to_string(AwaitReadyPort(server, "sni_server.py"));
  const std::vector<GetOutcome> got =
      RunGets({"https://127.0.0.1:" + port + "/", "https://localhost:" + port + "/"});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].body, "sni") << got[0].error;
  EXPECT_EQ(got[1].body, "sni") << got[1].error;
  EXPECT_EQ(server.ReadLine(10).value_or(""), "SNI -");
  EXPECT_EQ(server.ReadLine(10).value_or(""), "SNI localhost");
}

TEST(HttpsVerification, IpV6LiteralHost) {
  ServerOptions options;
  options.host = "::1";
  ReleaseServer v6(options);
  v6.SetRoutes(R"({"*": {"body": "v6"}})");
  ReleaseServer v6Wrong([] {
    ServerOptions o;
    o.host = "::1";
    o.cert = "wrongname";
    return o;
  }());
  const std::vector<GetOutcome> got = RunGets({v6.base() + "/x", v6Wrong.base() + "/x"});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].error, "");
  EXPECT_EQ(got[0].body, "v6");
  EXPECT_EQ(got[1].error, "Get " + v6Wrong.base() +
                              "/x: x509: cannot validate certificate for ::1 because it doesn't "
                              "contain any IP SANs");
  ASSERT_EQ(v6.Requests().size(), 1u);
  EXPECT_NE(v6.Requests()[0].raw.find("Host: [::1]:" + Port(v6) + "\r\n"), std::string::npos);
}

TEST(HttpsVerification, NothingOlderThanTls12) {
  const TestCerts& certs = TestCerts::Get();
  ScratchDir scratch;
  BackgroundProcess server(
      {ORVANE_PYTHON, std::string(ORVANE_FIXTURES) + "/sni_server.py", "--cert",
       certs.Cert("server"), "--key", certs.Key("server"), "--tls-max", "1.1"},
      scratch / "old.err");
  const std::string url =
      "https://127.0.0.1:" + std::to_string(AwaitReadyPort(server, "sni_server.py")) + "/";
  const GetOutcome got = RunGet(url);
  EXPECT_EQ(got.error.rfind("Get " + url + ": ", 0), 0u) << got.error;
  EXPECT_NE(got.error.find("protocol version"), std::string::npos) << got.error;
}

TEST(HttpsVerification, SystemRootsFromCertDirectories) {
  ScratchDir dirs;
  std::filesystem::create_directories(dirs / "a");
  std::filesystem::create_directories(dirs / "b");
  WriteFile(dirs / "b/test-ca.pem", ReadFile(TestCerts::Get().ca));
  ReleaseServer server;
  server.SetRoutes(R"({"*": {"body": "dir roots"}})");
  const GetOutcome got =
      RunGet(server.base() + "/", DriverEnv({{"SSL_CERT_FILE", dirs / "none.pem"},
                                             {"SSL_CERT_DIR", dirs / "a:" + dirs / "b"}}));
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.body, "dir roots");
}

TEST(HttpsVerification, HandshakeTimeLimit) {
  ServerOptions options;
  options.hangTls = true;
  ReleaseServer server(options);
  const auto start = std::chrono::steady_clock::now();
  const GetOutcome got = RunGet(server.base() + "/x");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got.error, "Get " + server.base() + "/x: TLS handshake timeout");
  EXPECT_GE(elapsed, std::chrono::seconds(9));
}

TEST(HttpBody, GzipTruncationAndStreaming) {
  ReleaseServer server;
  server.SetRoutes(R"({
    "/gz": {"body": "decoded text", "gzip": true, "headers": [["X-Kept", "yes"]]},
    "/notgz": {"body": "not gzip data", "raw_encoding": "gzip"},
    "/other": {"body": "as sent", "headers": [["Content-Encoding", "GZIP"]]},
    "/short": {"body": "0123456789", "truncate": 4},
    "/big": {"body_size": 3000000},
    "/big-gz": {"body_size": 3000000, "gzip": true}})");
  const std::vector<GetOutcome> got =
      RunGets({server.base() + "/gz", server.base() + "/notgz", server.base() + "/other",
               server.base() + "/short", server.base() + "/big", server.base() + "/big-gz"});
  ASSERT_EQ(got.size(), 6u) << (got.empty() ? "" : got[0].error);
  EXPECT_EQ(got[0].body, "decoded text");
  EXPECT_EQ(got[0].Field("Content-Encoding"), "");
  EXPECT_EQ(got[0].Field("Content-Length"), "");
  EXPECT_EQ(got[0].Field("X-Kept"), "yes");
  EXPECT_EQ(got[1].error, "");
  EXPECT_EQ(got[1].body, "");
  EXPECT_EQ(got[1].readError, "gzip: invalid header");
  EXPECT_EQ(got[2].body, "as sent");
  EXPECT_EQ(got[2].Field("Content-Encoding"), "GZIP");  // only exactly "gzip" is decoded
  EXPECT_EQ(got[3].body, "0123");
  EXPECT_EQ(got[3].readError, "unexpected EOF");
  std::string pattern;
  for (size_t i = 0; i < 3000000; ++i) pattern += static_cast<char>(i % 256);
  EXPECT_TRUE(got[4].body == pattern);
  EXPECT_EQ(got[4].readError, "");
  EXPECT_TRUE(got[5].body == pattern);
  EXPECT_EQ(got[5].readError, "");
}

TEST(HttpConnections, ReusedAfterABodyReadToItsEndOnly) {
  ReleaseServer server;
  server.SetRoutes(R"({"/small": {"body": "s"}, "/big": {"body_size": 4000000}})");
  const std::string small = server.base() + "/small";
  const std::vector<GetOutcome> got =
      RunGets({small, small, "--close-early", server.base() + "/big", small});
  ASSERT_EQ(got.size(), 4u);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].conn, requests[1].conn);
  EXPECT_EQ(requests[1].conn, requests[2].conn);
  EXPECT_NE(requests[2].conn, requests[3].conn);  // the body closed early took its connection
}

// A port whose connections never complete; empty when this kernel completes them anyway.
struct StalledListener {
  ScratchDir scratch;
  BackgroundProcess process{{ORVANE_PYTHON, std::string(ORVANE_FIXTURES) + "/stalled_listener.py"},
                            scratch / "stalled.err"};
  std::string Port() {
    const std::string line = process.ReadLine(30).value_or("");
    return line.rfind("READY ", 0) == 0 ? line.substr(6) : "";
  }
};

TEST(HttpConnections, ConnectionSetUpTimeLimit) {
  StalledListener stalled;
  const std::string port = stalled.Port();
  if (port.empty()) GTEST_SKIP() << "this kernel completes connections to a full accept queue";
  const auto start = std::chrono::steady_clock::now();
  const GetOutcome got = RunGet("https://127.0.0.1:" + port + "/x");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got.error, "Get https://127.0.0.1:" + port + "/x: connect 127.0.0.1:" + port +
                           ": connection set-up timed out");
  EXPECT_GE(elapsed, std::chrono::seconds(29));
}

// The system resolver would wait 5 x 30 s for a server that never answers; the request gives
// up after 30 s and the process ends then too, without waiting for the abandoned lookup.
TEST(HttpConnections, NameResolutionTimeLimitEndsTheProcess) {
  if (const std::string why = SilentResolver::WhyUnusable(); !why.empty()) GTEST_SKIP() << why;
  SilentResolver resolver;
  ASSERT_FALSE(resolver.address().empty()) << "no loopback address with a free UDP port 53";
  CommandOptions options = DriverEnv();
  options.timeoutSeconds = 100;
  const auto start = std::chrono::steady_clock::now();
  const GetOutcome got = RunGet("https://silent.test/x", options, &resolver.mounts());
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got.error, "Get https://silent.test/x: lookup silent.test: name resolution timed out");
  EXPECT_GE(elapsed, std::chrono::seconds(29));
  EXPECT_LT(elapsed, std::chrono::seconds(60));
}

TEST(HttpConnections, ProxyConnectionSetUpTimeLimit) {
  StalledListener stalled;
  const std::string port = stalled.Port();
  if (port.empty()) GTEST_SKIP() << "this kernel completes connections to a full accept queue";
  const GetOutcome got =
      RunGet("https://proxied.test/x", DriverEnv({{"HTTP_PROXY", "127.0.0.1:" + port}}));
  EXPECT_EQ(got.error,
            "Get https://proxied.test/x: http: error connecting to proxy http://127.0.0.1:" + port +
                ": connect 127.0.0.1:" + port + ": connection set-up timed out");
}

TEST(HttpRequest, FailuresBeforeAnythingIsSent) {
  const int closed = FreeLoopbackPort();
  const std::string refused = "https://user:secret@127.0.0.1:" + std::to_string(closed) + "/f";
  const struct {
    std::string url;
    std::string error;
  } cases[] = {
      {"ftp://releases.test/x.zip",
       "Get ftp://releases.test/x.zip: unsupported protocol scheme \"ftp\""},
      {"releases.test/x.zip", "Get releases.test/x.zip: unsupported protocol scheme \"\""},
      {"https:///downloads?api=true",
       "Get https:///downloads?api=true: http: no Host in request URL"},
      {":8080/x", "parse :8080/x: missing protocol scheme"},
      {"https://h/%zz", "parse https://h/%zz: invalid URL escape \"%zz\""},
      {refused, "Get https://user@127.0.0.1:" + std::to_string(closed) +
                    "/f: connect 127.0.0.1:" + std::to_string(closed) + ": connection refused"},
      {"https://nosuch.invalid/x",
       "Get https://nosuch.invalid/x: lookup nosuch.invalid: cannot resolve the host name"},
  };
  std::vector<std::string> args;
  for (const auto& c : cases) args.push_back(c.url);
  const std::vector<GetOutcome> got = RunGets(args);
  ASSERT_EQ(got.size(), std::size(cases)) << (got.empty() ? "" : got[0].error);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].error, cases[i].error);
}

}  // namespace
}  // namespace orvane::test
