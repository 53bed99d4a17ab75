// The WinHTTP transport under wine, through get_driver.exe (one DoGet per URL, in one process),
// against loopback HTTPS servers and proxies.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/fixtures.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/silent_resolver.h"
#include "wine/wine_support.h"

namespace orvane::test {
namespace {

const std::string kUserAgent = "User-Agent: orvane-fetch/" ORVANE_VERSION "\r\n";

// A loopback port on which nothing listens (bound once, then released).
int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

// The CONNECT lines of a tunnel proxy's record.
std::vector<std::string> ConnectLines(const std::string& record) {
  std::vector<std::string> lines;
  for (size_t at = record.find("CONNECT "); at != std::string::npos;
       at = record.find("CONNECT ", at + 1)) {
    lines.push_back(record.substr(at, record.find("\r\n", at) - at));
  }
  return lines;
}

class WinHttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wine::TrustInPrefix(TestCerts::Get().ca); }

  // get_driver.exe with `args`, with no proxy unless `env` names one; in a private mount
  // namespace when `mounts` is given.
  static CommandResult Get(const std::vector<std::string>& args,
                           const std::map<std::string, std::optional<std::string>>& env = {},
                           const MountSetup* mounts = nullptr) {
    std::vector<std::string> argv{wine::WindowsProgram("get_driver.exe")};
    argv.insert(argv.end(), args.begin(), args.end());
    CommandOptions options;
    for (const char* name :
         {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY", "no_proxy"}) {
      options.env[name] = std::nullopt;
    }
    for (const auto& [name, value] : env) options.env[name] = value;
    return wine::RunWindows(argv, options, mounts);
  }

  // A tunnel proxy that knows proxied.test and releases.test as 127.0.0.1, refuses the tunnel
  // to auth.test with 407 and every other name with 403.
  struct TunnelProxy {
    ScratchDir scratch;
    BackgroundProcess process{
        {ORVANE_PYTHON, std::string(ORVANE_FIXTURES) + "/tunnel_proxy.py", "--record",
         scratch / "record.log", "--resolve", "proxied.test=127.0.0.1", "--resolve",
         "releases.test=127.0.0.1", "--refuse", "auth.test=407 Proxy Authentication Required"},
        scratch / "proxy.err"};
    int port = AwaitReadyPort(process, "tunnel_proxy.py");
    std::string url() const { return "127.0.0.1:" + std::to_string(port); }
    std::string Record() const { return ReadFile(scratch / "record.log"); }
  };
};

TEST_F(WinHttpTest, HttpsGetGivesStatusFieldsInOrderAndBodyOnOneConnection) {
  ReleaseServer server;
  server.SetRoutes(R"({"/conf": {"status": 201, "reason": "Created", "body": "hello body\n",
                        "headers": [["X-Mixed-Case", "Value One"], ["x-lower", "two"]]},
                       "/next": {"status": 404, "body": "missing"}})");
  const CommandResult got = Get({server.base() + "/conf?a=1&b=%41", server.base() + "/next"});
  EXPECT_EQ(got.out, "== " + server.base() + "/conf?a=1&b=%41\n" +
                         "status 201\n"
                         "field: X-Mixed-Case: Value One\n"
                         "field: x-lower: two\n"
                         "field: Content-Length: 11\n"
                         "body 11\nhello body\n\n"
                         "== " +
                         server.base() + "/next\n" +
                         "status 404\n"
                         "field: Content-Length: 7\n"
                         "body 7\nmissing\n")
      << got.err;

  // Exactly our fields, in our order; WinHTTP adds only its Connection field.
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  EXPECT_EQ(requests[0].raw, "GET /conf?a=1&b=%41 HTTP/1.1\r\n" + host + kUserAgent +
                                 "Accept-Encoding: gzip\r\nConnection: Keep-Alive\r\n\r\n");
  EXPECT_EQ(requests[1].raw.rfind("GET /next HTTP/1.1\r\n" + host, 0), 0u);
  EXPECT_EQ(requests[0].conn, requests[1].conn);
}

TEST_F(WinHttpTest, UserInformationBecomesBasicAuthorization) {
  ReleaseServer server;
  const std::string url = "https://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/x";
  const CommandResult got = Get({url});
  EXPECT_NE(got.out.find("status 404\n"), std::string::npos) << got.out << got.err;
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].raw.find("\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"),
            std::string::npos)
      << server.Requests()[0].raw;
}

// WinHTTP's own redirect handling is off: every hop is a request of our loop.
TEST_F(WinHttpTest, RedirectsAreFollowedByTheClientLoop) {
  ReleaseServer server;
  server.SetRoutes(R"({"/a": {"status": 301, "headers": [["Location", "/b"]]},
                       "/b": {"status": 307, "headers": [["Location", "{base}/c"]]},
                       "/c": {"status": 308, "headers": [["Location", "/a"]], "body": "final"},
                       "/loop": {"status": 302, "headers": [["Location", "/loop"]]},
                       "/nowhere": {"status": 303}})");
  const CommandResult got =
      Get({server.base() + "/a", server.base() + "/loop", server.base() + "/nowhere"});
  EXPECT_NE(got.out.find("== " + server.base() + "/a\nstatus 308\n"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("body 5\nfinal\n"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("error: Get /loop: stopped after 10 redirects\n"), std::string::npos)
      << got.out;
  EXPECT_NE(got.out.find("error: Get : 303 response missing Location header\n"), std::string::npos)
      << got.out;

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u + 10u + 1u);
  EXPECT_EQ(requests[1].raw.rfind("GET /b HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(requests[2].raw.rfind("GET /c HTTP/1.1\r\n", 0), 0u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.raw.find("Referer:"), std::string::npos) << "no Referer after https";
  }
}

TEST_F(WinHttpTest, RedirectFromHttpToHttpsSendsTheReferer) {
  ServerOptions plain;
  plain.tls = false;
  ReleaseServer from(plain);
  ReleaseServer to;
  from.SetRoutes(R"({"/start": {"status": 302, "headers": [["Location", ")" + to.base() +
                 R"(/end"]]}})");
  to.SetRoutes(R"({"/end": {"body": "arrived"}})");
  const std::string start =
      "http://user:pw@127.0.0.1:" + std::to_string(from.port()) + "/start?x=1#frag";
  const CommandResult got = Get({start});
  EXPECT_NE(got.out.find("body 7\narrived\n"), std::string::npos) << got.out << got.err;
  ASSERT_EQ(to.Requests().size(), 1u);
  EXPECT_NE(to.Requests()[0].raw.find(
                "\r\nReferer: http://127.0.0.1:" + std::to_string(from.port()) + "/start?x=1\r\n"),
            std::string::npos)
      << to.Requests()[0].raw;
}

// WinHTTP escapes the target's bytes above 0x7f whatever its flags say: they go escaped, but
// as the target's own bytes. (The query arrives in a Location: the driver's arguments pass
// through the code page.)
TEST_F(WinHttpTest, BytesAboveAsciiInTheTargetGoEscaped) {
  ReleaseServer server;
  server.SetRoutes(R"({"/end": {"body": "arrived"}, "/start": {"status": 302, "headers":
                       [["Location", "/end?n=\u00c3\u00a9t\u00c3\u00a9 z&y=\u00ff"]]}})");
  const CommandResult got = Get({server.base() + "/start"});
  EXPECT_NE(got.out.find("body 7\narrived\n"), std::string::npos) << got.out << got.err;
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].raw.rfind("GET /end?n=%C3%A9t%C3%A9%20z&y=%FF HTTP/1.1\r\n", 0), 0u)
      << requests[1].raw;
}

// A body read to its end leaves its connection for the next request; one closed early does not.
TEST_F(WinHttpTest, ABodyClosedEarlyTakesItsConnection) {
  ReleaseServer server;
  server.SetRoutes(R"({"/big": {"body_size": 1000000}, "/small": {"body": "s"}})");
  const CommandResult got =
      Get({server.base() + "/small", server.base() + "/small", "--close-early",
           server.base() + "/big", server.base() + "/small"});
  EXPECT_NE(got.out.find("body 1\n"), std::string::npos) << got.out << got.err;
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].conn, requests[1].conn);
  EXPECT_EQ(requests[1].conn, requests[2].conn);
  EXPECT_NE(requests[2].conn, requests[3].conn);
}

// A body that stops in the middle fails once nothing has arrived for the stall limit; one
// that trickles, a byte every 0.1 s, runs longer than the limit and is not cut off.
TEST_F(WinHttpTest, ABodyThatStopsFailsAfterTheStallLimit) {
  ReleaseServer server;
  server.SetRoutes(R"({"/stops": {"body": "0123456789 and the rest never comes",
                                  "stall_after": 10},
                       "/slow": {"body": "abcdefghijklmnopqrstuvwxyz0123", "pace": [1, 0.1]}})");
  const CommandResult got = Get({"--stall-limit", "2000", server.base() + "/stops", "--stall-limit",
                                 "2000", server.base() + "/slow"});
  // Wine's WinHttpReadData waits to fill its buffer, so the bytes of the read that failed are
  // not handed on there.
  EXPECT_NE(got.out.find("read error: no data arrived for 2 s\n"), std::string::npos)
      << got.out << got.err;
  EXPECT_NE(got.out.find("body 30\nabcdefghijklmnopqrstuvwxyz0123\n"), std::string::npos)
      << got.out << got.err;
}

TEST_F(WinHttpTest, GzipBodyIsDecodedAboveTheTransport) {
  ReleaseServer server;
  server.SetRoutes(R"({"/gz": {"body": "decoded text\n", "gzip": true,
                               "headers": [["X-After", "kept"]]},
                       "/bad": {"body": "not gzip at all", "raw_encoding": "gzip"}})");
  const CommandResult got = Get({server.base() + "/gz", server.base() + "/bad"});
  EXPECT_NE(got.out.find("== " + server.base() + "/gz\nstatus 200\nfield: X-After: kept\n" +
                         "body 13\ndecoded text\n\n"),
            std::string::npos)
      << got.out;
  EXPECT_NE(got.out.find("read error: gzip: invalid header\n"), std::string::npos) << got.out;
}

// WinHTTP ends a short body quietly; the transport counts it against the announced length.
TEST_F(WinHttpTest, BodyShorterThanAnnouncedFailsTheRead) {
  ReleaseServer server;
  server.SetRoutes(R"({"/short": {"body_size": 100000, "truncate": 5000},
                       "/whole": {"body_size": 3000000, "close": true},
                       "/open": {"body": "until close", "no_length": true}})");
  const CommandResult got =
      Get({server.base() + "/short", server.base() + "/whole", server.base() + "/open"});
  EXPECT_NE(got.out.find("body 5000\n"), std::string::npos);
  EXPECT_NE(got.out.find("read error: unexpected EOF\n"), std::string::npos) << got.err;
  EXPECT_NE(got.out.find("body 3000000\n"), std::string::npos);
  EXPECT_NE(got.out.find("body 11\nuntil close\n"), std::string::npos);
  size_t errors = 0;
  for (size_t at = got.out.find("read error"); at != std::string::npos;
       at = got.out.find("read error", at + 1)) {
    ++errors;
  }
  EXPECT_EQ(errors, 1u) << got.out;
}

struct CertificateCase {
  std::string cert;  // a TestCerts name
  std::string host;
  std::string cause;
};

// Wine reports every certificate failure as one channel error; the causes are named all the
// same, and no request is sent to a server that failed its check.
TEST_F(WinHttpTest, CertificateFailuresAreNamed) {
  const std::vector<CertificateCase> cases = {
      {"expired", "127.0.0.1", "x509: certificate has expired or is not yet valid"},
      {"wrongname", "localhost",
       "x509: certificate is valid for wrong.example, other.example, not localhost"},
      {"wrongname", "127.0.0.1",
       "x509: cannot validate certificate for 127.0.0.1 because it doesn't contain any IP SANs"},
      // The system's policy decides, and wine's matches no IP address and no common name beside
      // alternative names; the text must then not list the host as a name it is valid for.
      {"ipv4only", "127.0.0.1", "x509: certificate is not valid for 127.0.0.1"},
      {"cnwithip", "localhost", "x509: certificate is not valid for localhost"},
  };
  for (const CertificateCase& c : cases) {
    ServerOptions options;
    options.cert = c.cert;
    ReleaseServer server(options);
    const std::string url = "https://" + c.host + ":" + std::to_string(server.port()) + "/x";
    const CommandResult got = Get({url});
    EXPECT_EQ(got.out, "== " + url + "\nerror: Get " + url + ": " + c.cause + "\n") << got.err;
    EXPECT_TRUE(server.Requests().empty()) << c.cert;
  }
}

TEST_F(WinHttpTest, UntrustedCertificateIsSignedByUnknownAuthority) {
  // A CA of its own, which the prefix has never seen.
  ScratchDir scratch;
  ASSERT_EQ(MakeCertFolder(scratch / "certs").exitStatus, 0);
  ServerOptions options;
  options.certDir = scratch / "certs";
  ReleaseServer server(options);
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    const std::string url = "https://" + host + ":" + std::to_string(server.port()) + "/x";
    EXPECT_EQ(Get({url}).out, "== " + url + "\nerror: Get " + url +
                                  ": x509: certificate signed by unknown authority\n");
  }
  EXPECT_TRUE(server.Requests().empty());
}

// The fallback client's form: the system verifies the chain, and its root must be one of the
// pool's certificates as well.
TEST_F(WinHttpTest, ClientWithOwnRootsTrustsOnlyThePool) {
  ScratchDir scratch;
  WriteFile(scratch / "empty.pem", "");
  ReleaseServer server;
  const std::string url = server.base() + "/x";
  const CommandResult got =
      Get({"--roots", TestCerts::Get().ca, url, "--roots", TestCerts::Get().otherCa, url, "--roots",
           scratch / "empty.pem", url});
  const std::string refused =
      "== " + url + "\nerror: Get " + url + ": x509: certificate signed by unknown authority\n";
  EXPECT_EQ(got.out, "== " + url + "\nstatus 404\nfield: Content-Type: text/html\n" +
                         "field: Content-Length: 23\nbody 23\n<html>not found</html>\n\n" +
                         refused + refused)
      << got.err;
}

// Server name indication for a DNS name (wine's TLS also names an IP address, which Windows
// does not), and no handshake with a server that stops at TLS 1.1.
TEST_F(WinHttpTest, ServerNameAndProtocolVersions) {
  ScratchDir scratch;
  const TestCerts& certs = TestCerts::Get();
  BackgroundProcess current({ORVANE_PYTHON, std::string(ORVANE_FIXTURES) + "/sni_server.py",
                             "--cert", certs.Cert("server"), "--key", certs.Key("server")},
                            scratch / "sni.err");
  BackgroundProcess old({ORVANE_PYTHON, std::string(ORVANE_FIXTURES) + "/sni_server.py", "--cert",
                         certs.Cert("server"), "--key", certs.Key("server"), "--tls-max", "1.1"},
                        scratch / "old.err");
  const std::string named =
      "https://localhost:" + std::to_string(AwaitReadyPort(current, "sni_server.py")) + "/";
  const std::string tooOld =
      "https://127.0.0.1:" + std::to_string(AwaitReadyPort(old, "sni_server.py")) + "/";
  const CommandResult got = Get({named, tooOld});
  EXPECT_NE(got.out.find("== " + named + "\nstatus 200\n"), std::string::npos) << got.out;
  EXPECT_EQ(current.ReadLine(10).value_or(""), "SNI localhost");
  EXPECT_NE(got.out.find("== " + tooOld + "\nerror: Get " + tooOld + ": TLS handshake failed"),
            std::string::npos)
      << got.out;
}

TEST_F(WinHttpTest, StalledHandshakeEndsAfterTenSeconds) {
  ServerOptions options;
  options.hangTls = true;
  ReleaseServer server(options);
  const std::string url = server.base() + "/x";
  const CommandResult got = Get({url});
  EXPECT_EQ(got.out, "== " + url + "\nerror: Get " + url + ": TLS handshake timeout\n");
  // Timed by the server, from the connection to the hang-up: how long wine takes to start on a
  // busy machine is no part of it. The connection set-up's 30 s limit must not be what ended it.
  const std::optional<double> waited = server.AwaitHangUp(60);
  ASSERT_TRUE(waited.has_value());
  EXPECT_GE(*waited, 8.0);
  EXPECT_LT(*waited, 25.0);
}

TEST_F(WinHttpTest, ConnectionSetUpEndsAfterThirtySeconds) {
  ScratchDir scratch;
  BackgroundProcess stalled({ORVANE_PYTHON, std::string(ORVANE_FIXTURES) + "/stalled_listener.py"},
                            scratch / "stalled.err");
  const std::string line = stalled.ReadLine(30).value_or("");
  if (line.rfind("READY ", 0) != 0) {
    GTEST_SKIP() << "this kernel completes connections to a full accept queue";
  }
  const std::string port = line.substr(6);
  const std::string url = "https://127.0.0.1:" + port + "/x";
  const auto start = std::chrono::steady_clock::now();
  const CommandResult got = Get({url});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got.out, "== " + url + "\nerror: Get " + url + ": connect 127.0.0.1:" + port +
                         ": connection set-up timed out\n");
  EXPECT_GE(elapsed, std::chrono::seconds(29));
}

// The system resolver alone would wait 150 s for a name server that never answers; the
// request gives up after 30 s, and the process ends then too.
TEST_F(WinHttpTest, NameResolutionEndsAfterThirtySeconds) {
  if (const std::string why = SilentResolver::WhyUnusable(); !why.empty()) GTEST_SKIP() << why;
  SilentResolver resolver;
  ASSERT_FALSE(resolver.address().empty()) << "no loopback address with a free UDP port 53";
  const std::string url = "https://silent.test/x";
  const auto start = std::chrono::steady_clock::now();
  const CommandResult got = Get({url}, {}, &resolver.mounts());
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got.out, "== " + url + "\nerror: Get " + url +
                         ": lookup silent.test: name resolution timed out\n")
      << got.err;
  EXPECT_GE(elapsed, std::chrono::seconds(29));
  EXPECT_LT(elapsed, std::chrono::seconds(60));
}

TEST_F(WinHttpTest, RefusedConnectionsNameTheirPeer) {
  const std::string port = std::to_string(ClosedPort());
  const std::string url = "https://127.0.0.1:" + port + "/x";
  EXPECT_EQ(Get({url}).out, "== " + url + "\nerror: Get " + url + ": connect 127.0.0.1:" + port +
                                ": connection refused\n");
  const std::string viaProxy = "https://proxied.test/x";
  EXPECT_EQ(Get({viaProxy}, {{"HTTP_PROXY", "http://u:pw@127.0.0.1:" + port}}).out,
            "== " + viaProxy + "\nerror: Get " + viaProxy +
                ": http: error connecting to proxy http://u@127.0.0.1:" + port +
                ": connect 127.0.0.1:" + port + ": connection refused\n");
}

// WinHTTP would take port 0 for the default port and cut larger numbers to 16 bits.
TEST_F(WinHttpTest, PortsOutsideTheRangeAreRefusedBeforeConnecting) {
  std::string expected;
  std::vector<std::string> urls;
  for (const std::string port : {"0", "65536", "70000", "99999999999999999999"}) {
    const std::string url = "https://127.0.0.1:" + port + "/x";
    urls.push_back(url);
    expected +=
        "== " + url + "\nerror: Get " + url + ": connect 127.0.0.1:" + port + ": invalid port\n";
  }
  EXPECT_EQ(Get(urls).out, expected);
  const std::string viaProxy = "https://proxied.test/x";
  EXPECT_EQ(Get({viaProxy}, {{"HTTP_PROXY", "127.0.0.1:65536"}}).out,
            "== " + viaProxy + "\nerror: Get " + viaProxy +
                ": http: error connecting to proxy http://127.0.0.1:65536: connect "
                "127.0.0.1:65536: invalid port\n");
}

// Wine's WinHTTP keeps connections for the whole process and finds them by the proxy alone: a
// kept tunnel would carry the next request through that proxy, for whatever server. So under
// wine no tunnel is kept, and each request reaches its own server.
TEST_F(WinHttpTest, HttpsThroughAProxyTunnelReachesItsOwnServer) {
  TunnelProxy proxy;
  ReleaseServer one;
  ReleaseServer two;
  one.SetRoutes(R"({"*": {"body": "server one"}})");
  two.SetRoutes(R"({"*": {"body": "server two"}})");
  const std::string first = "proxied.test:" + std::to_string(one.port());
  const std::string second = "releases.test:" + std::to_string(two.port());
  const CommandResult got =
      Get({"https://" + first + "/a", "https://" + first + "/b", "https://" + second + "/c",
           "https://" + first + "/d", "https://blocked.test/e"},
          {{"HTTP_PROXY", proxy.url()}});
  for (const auto& [authority, path, body] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {first, "/a", "server one"},
           {first, "/b", "server one"},
           {second, "/c", "server two"},
           {first, "/d", "server one"}}) {
    EXPECT_NE(got.out.find("== https://" + authority + path +
                           "\nstatus 200\nfield: " + "Content-Length: 10\nbody 10\n" + body + "\n"),
              std::string::npos)
        << path << "\n"
        << got.out << got.err;
  }
  // A refused tunnel fails the request; wine does not keep the proxy's answer, so its reason
  // phrase cannot be told.
  EXPECT_NE(got.out.find("== https://blocked.test/e\nerror: Get https://blocked.test/e: "),
            std::string::npos)
      << got.out;

  EXPECT_EQ(
      ConnectLines(proxy.Record()),
      (std::vector<std::string>{"CONNECT " + first + " HTTP/1.1", "CONNECT " + first + " HTTP/1.1",
                                "CONNECT " + second + " HTTP/1.1", "CONNECT " + first + " HTTP/1.1",
                                "CONNECT blocked.test:443 HTTP/1.1"}));
  const auto atOne = one.Requests();
  ASSERT_EQ(atOne.size(), 3u);
  EXPECT_NE(atOne[0].conn, atOne[1].conn);
  EXPECT_NE(atOne[1].conn, atOne[2].conn);
  EXPECT_NE(atOne[0].raw.find("\r\nHost: " + first + "\r\n"), std::string::npos);
  EXPECT_EQ(atOne[0].raw.find("Authorization"), std::string::npos);
  const auto atTwo = two.Requests();
  ASSERT_EQ(atTwo.size(), 1u);
  EXPECT_NE(atTwo[0].raw.find("\r\nHost: " + second + "\r\n"), std::string::npos);
}

// Where WinHTTP keeps connections per session, as on Windows, the transport keeps one session
// per proxy and server: a tunnel read to its end serves the next request for its server. The
// driver claims that way for this run under wine, whose tunnels all lead to one server.
TEST_F(WinHttpTest, ATunnelIsKeptForItsOwnServer) {
  TunnelProxy proxy;
  ReleaseServer server;
  server.SetRoutes(R"({"*": {"body": "kept"}})");
  const std::string authority = "proxied.test:" + std::to_string(server.port());
  const CommandResult got = Get({"--claim-session-pools", "https://" + authority + "/a",
                                 "https://" + authority + "/b", "https://" + authority + "/c"},
                                {{"HTTP_PROXY", proxy.url()}});
  EXPECT_NE(got.out.find("== https://" + authority + "/c\nstatus 200\n"), std::string::npos)
      << got.out << got.err;
  EXPECT_EQ(ConnectLines(proxy.Record()),
            (std::vector<std::string>{"CONNECT " + authority + " HTTP/1.1"}));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].conn, requests[1].conn);
  EXPECT_EQ(requests[1].conn, requests[2].conn);
}

// The tunnel request of wine's WinHTTP goes out without the Basic credentials that the transport
// sets for the proxy, and wine does not look at the proxy's answer: it starts the TLS handshake
// on the refused connection, which fails, and keeps no answer to ask for (Windows hands back the
// 407 answer, whose reason phrase the transport then gives as the cause). Neither is the
// transport's to mend: the credentials as a header field of the request would go on to the
// server through an open tunnel, and a second tunnel request to learn the reason is not sent.
TEST_F(WinHttpTest, UnderWineATunnelRefusedWith407IsAFailedHandshake) {
  TunnelProxy proxy;
  const CommandResult got =
      Get({"https://auth.test/x"}, {{"HTTP_PROXY", "http://pu:pp@" + proxy.url()}});
  EXPECT_EQ(got.out,
            "== https://auth.test/x\nerror: Get https://auth.test/x: TLS handshake failed "
            "(WinHTTP error 12157)\n")
      << got.err;
  EXPECT_EQ(ConnectLines(proxy.Record()),
            (std::vector<std::string>{"CONNECT auth.test:443 HTTP/1.1"}));
  EXPECT_EQ(proxy.Record().find("Proxy-Authorization"), std::string::npos) << proxy.Record();
}

// A connection to the proxy that is no tunnel is kept: each request on it names its server.
TEST_F(WinHttpTest, PlainHttpThroughAProxyUsesTheAbsoluteTarget) {
  ServerOptions plain;
  plain.tls = false;
  ReleaseServer proxy(plain);
  proxy.SetRoutes(R"({"*": {"body": "from the proxy"}})");
  const CommandResult got =
      Get({"http://proxied.test/p?q=1", "http://proxied.test/again", "http://proxied.test:8080/r"},
          {{"HTTP_PROXY", "http://pu:pp@127.0.0.1:" + std::to_string(proxy.port())}});
  EXPECT_NE(got.out.find("body 14\nfrom the proxy\n"), std::string::npos) << got.out << got.err;
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // WinHTTP writes the absolute target itself, always with the port.
  EXPECT_EQ(requests[0].raw, "GET http://proxied.test:80/p?q=1 HTTP/1.1\r\nHost: proxied.test\r\n" +
                                 kUserAgent +
                                 "Accept-Encoding: gzip\r\n"
                                 "Proxy-Authorization: Basic cHU6cHA=\r\n"
                                 "Connection: Keep-Alive\r\n\r\n");
  EXPECT_EQ(requests[1].conn, requests[0].conn);
  EXPECT_EQ(requests[2].raw.rfind("GET http://proxied.test:8080/r HTTP/1.1\r\n"
                                  "Host: proxied.test:8080\r\n",
                                  0),
            0u)
      << requests[2].raw;
}

}  // namespace
}  // namespace orvane::test
