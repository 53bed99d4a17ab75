// DoGet through proxies: a recording fixture in the proxy's place (request bytes, a refused
// tunnel, which requests go direct) and a real tinyproxy for CONNECT and plain http.
#include <gtest/gtest.h>

#include "net/base64.h"
#include "support/fixtures.h"
#include "support/forward_proxy.h"
#include "support/namespace.h"
#include "unit/net/get_outcome.h"

namespace orvane::test {
namespace {

const std::string kUserAgent = "User-Agent: orvane-fetch/" ORVANE_VERSION "\r\n";

// A plain-http fixture in the proxy's place: answers every plain request "via proxy" and
// every tunnel request with a status other than 200: 407 for proxied.test, others by name.
class RecordingProxy {
 public:
  RecordingProxy() : server_(Plain()) {
    server_.SetRoutes(R"({
      "proxied.test:443": {"status": 407, "reason": "Proxy Authentication Required",
                           "body": "denied"},
      "forbidden.test:443": {"status": 403, "reason": "Forbidden", "body": "no"},
      "created.test:443": {"status": 201, "reason": "Created Tunnel"},
      "nocontent.test:443": {"status": 204, "reason": "No Content", "no_body_length": true},
      "odd.test:443": {"status": 299, "reason": "Odd Success"},
      "*": {"body": "via proxy"}})");
  }
  std::string url() const { return server_.base(); }
  std::string port() const { return std::to_string(server_.port()); }
  std::vector<RecordedRequest> Requests() const { return server_.Requests(); }

 private:
  static ServerOptions Plain() {
    ServerOptions options;
    options.tls = false;
    return options;
  }
  ReleaseServer server_;
};

TEST(ProxyRequest, BytesOfAPlainHttpRequestThroughTheProxy) {
  RecordingProxy proxy;
  const std::string proxyUrl = "http://pu:pp@127.0.0.1:" + proxy.port();
  const GetOutcome got =
      RunGet("http://a:b@releases.test:8080/p%20q?x=1#frag", DriverEnv({{"HTTP_PROXY", proxyUrl}}));
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.body, "via proxy");
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].raw,
            "GET http://releases.test:8080/p%20q?x=1 HTTP/1.1\r\n"
            "Host: releases.test:8080\r\n" +
                kUserAgent + "Authorization: Basic " + net::EncodeBase64("a:b") +
                "\r\nAccept-Encoding: gzip\r\nProxy-Authorization: Basic " +
                net::EncodeBase64("pu:pp") + "\r\n\r\n");
}

TEST(ProxyRequest, EmptyPortIsLeftOutOfHostAndTarget) {
  RecordingProxy proxy;
  const GetOutcome got =
      RunGet("http://releases.test:/e", DriverEnv({{"HTTP_PROXY", proxy.url()}}));
  EXPECT_EQ(got.body, "via proxy") << got.error;
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].raw.rfind("GET http://releases.test/e HTTP/1.1\r\nHost: "
                                          "releases.test\r\n",
                                          0),
            0u)
      << proxy.Requests()[0].raw;
}

TEST(ProxyRequest, RefusedTunnelGivesTheReasonPhraseAlone) {
  RecordingProxy proxy;
  const GetOutcome got =
      RunGet("https://proxied.test/x",
             DriverEnv({{"HTTP_PROXY", "http://pu:pp@127.0.0.1:" + proxy.port()}}));
  EXPECT_EQ(got.error, "Get https://proxied.test/x: Proxy Authentication Required");
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);  // no second tunnel request
  EXPECT_EQ(requests[0].raw, "CONNECT proxied.test:443 HTTP/1.1\r\nHost: proxied.test:443\r\n" +
                                 kUserAgent + "Proxy-Authorization: Basic " +
                                 net::EncodeBase64("pu:pp") + "\r\n\r\n");
}

// Only 200 opens a tunnel: any other answer, a 2xx one too, fails the request with its reason
// phrase alone, before TLS starts, and the tunnel request is not repeated.
TEST(ProxyRequest, TunnelAnswersOtherThan200FailWithTheReasonPhrase) {
  RecordingProxy proxy;
  const struct {
    std::string host;
    std::string reason;
  } cases[] = {
      {"forbidden.test", "Forbidden"},    {"proxied.test", "Proxy Authentication Required"},
      {"created.test", "Created Tunnel"}, {"nocontent.test", "No Content"},
      {"odd.test", "Odd Success"},
  };
  std::vector<std::string> urls;
  for (const auto& c : cases) urls.push_back("https://" + c.host + "/x");
  const std::vector<GetOutcome> got = RunGets(urls, DriverEnv({{"HTTP_PROXY", proxy.url()}}));
  ASSERT_EQ(got.size(), std::size(cases)) << (got.empty() ? "" : got[0].error);
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(got[i].error, "Get " + urls[i] + ": " + cases[i].reason);
    EXPECT_EQ(requests[i].raw.rfind("CONNECT " + cases[i].host + ":443 HTTP/1.1\r\n", 0), 0u)
        << requests[i].raw;
  }
}

TEST(ProxyRequest, SettingFailures) {
  const int closed = FreeLoopbackPort();
  const std::string port = std::to_string(closed);
  const struct {
    std::string setting;
    std::string error;
  } cases[] = {
      {"http://u:secret@127.0.0.1:" + port,
       "http: error connecting to proxy http://u@127.0.0.1:" + port +
           ": connect 127.0.0.1:" + port + ": connection refused"},
      {"nosuch.invalid:3128",
       "http: error connecting to proxy http://nosuch.invalid:3128: lookup nosuch.invalid: cannot "
       "resolve the host name"},
      {"%zz", "invalid proxy address \"%zz\": parse %zz: invalid URL escape \"%zz\""},
  };
  for (const auto& c : cases) {
    const GetOutcome got = RunGet("https://proxied.test/x", DriverEnv({{"HTTP_PROXY", c.setting}}));
    EXPECT_EQ(got.error, "Get https://proxied.test/x: " + c.error) << c.setting;
  }
}

// Which requests use the proxy: through it the answer is "via proxy"; direct, the test name
// releases.test does not resolve here, or a loopback server answers.
TEST(ProxyRequest, ExceptionsAndVariables) {
  RecordingProxy proxy;
  ServerOptions plain;
  plain.tls = false;
  ReleaseServer local(plain);
  local.SetRoutes(R"({"*": {"body": "direct"}})");
  const std::string lookupFails =
      "Get http://releases.test/x: lookup releases.test: cannot resolve the host name";
  using Env = std::map<std::string, std::optional<std::string>>;
  const struct {
    Env env;
    std::string url;
    std::string want;  // body, or error text
  } cases[] = {
      {{{"HTTP_PROXY", proxy.url()}}, "http://releases.test/x", "via proxy"},
      {{{"http_proxy", proxy.url()}}, "http://releases.test/x", "via proxy"},
      {{{"HTTP_PROXY", ""}, {"http_proxy", proxy.url()}}, "http://releases.test/x", "via proxy"},
      {{{"HTTP_PROXY", proxy.url()}, {"http_proxy", "http://127.0.0.1:1"}},
       "http://releases.test/x",
       "via proxy"},
      {{{"HTTP_PROXY", "127.0.0.1:" + proxy.port()}}, "http://releases.test/x", "via proxy"},
      {{{"HTTPS_PROXY", proxy.url()}, {"ALL_PROXY", proxy.url()}, {"https_proxy", proxy.url()}},
       "http://releases.test/x",
       lookupFails},
      {{{"HTTP_PROXY", proxy.url()}, {"NO_PROXY", "*"}}, "http://releases.test/x", lookupFails},
      {{{"HTTP_PROXY", proxy.url()}, {"NO_PROXY", " * "}}, "http://releases.test/x", "via proxy"},
      {{{"HTTP_PROXY", proxy.url()}, {"NO_PROXY", "other.test, RELEASES.test:99"}},
       "http://releases.test/x",
       lookupFails},
      {{{"HTTP_PROXY", proxy.url()}, {"NO_PROXY", ".test"}}, "http://releases.test/x", lookupFails},
      {{{"HTTP_PROXY", proxy.url()}, {"no_proxy", "releases.test"}},
       "http://releases.test/x",
       lookupFails},
      {{{"HTTP_PROXY", proxy.url()}, {"NO_PROXY", "eleases.test,other.test"}},
       "http://releases.test/x",
       "via proxy"},
      {{{"HTTP_PROXY", proxy.url()}, {"NO_PROXY", "other.test"}, {"no_proxy", "releases.test"}},
       "http://releases.test/x",
       "via proxy"},
      {{{"HTTP_PROXY", proxy.url()}},
       "http://localhost:" + std::to_string(local.port()) + "/x",
       "direct"},
      {{{"HTTP_PROXY", proxy.url()}}, local.base() + "/x", "direct"},
      {{{"HTTP_PROXY", "%zz"}}, local.base() + "/x", "direct"},
  };
  for (const auto& c : cases) {
    const GetOutcome got = RunGet(c.url, DriverEnv(c.env));
    EXPECT_EQ(got.error.empty() ? got.body : got.error, c.want)
        << c.url << " " << c.env.begin()->first;
  }
}

TEST(ProxyRequest, SettingIsReadOncePerProcess) {
  RecordingProxy proxy;
  const std::vector<GetOutcome> got =
      RunGets({"http://releases.test/a", "--env", "HTTP_PROXY=http://127.0.0.1:1",
               "http://releases.test/b"},
              DriverEnv({{"HTTP_PROXY", proxy.url()}}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].body, "via proxy");
  EXPECT_EQ(got[1].body, "via proxy");
  EXPECT_EQ(proxy.Requests().size(), 2u);
}

TEST(ForwardProxyRequest, TunnelAndPlainHttpThroughTinyproxy) {
  if (!CanUseMountNamespaces()) {
    GTEST_SKIP() << "needs root and a private mount namespace (unshare -m) for tinyproxy's hosts "
                    "file";
  }
  ForwardProxy proxy;
  ReleaseServer secure;
  secure.SetRoutes(R"({"*": {"body": "tunnelled"}})");
  ServerOptions plain;
  plain.tls = false;
  ReleaseServer open(plain);
  open.SetRoutes(R"({"*": {"body": "proxied plain"}})");
  const std::string tunnelUrl = "https://proxied.test:" + std::to_string(secure.port()) + "/t";
  const std::string plainUrl = "http://releases.test:" + std::to_string(open.port()) + "/p?q";
  const std::vector<GetOutcome> got =
      RunGets({tunnelUrl, tunnelUrl, plainUrl}, DriverEnv({{"HTTP_PROXY", proxy.url()}}));
  ASSERT_EQ(got.size(), 3u) << (got.empty() ? "" : got[0].error);
  EXPECT_EQ(got[0].error, "");
  EXPECT_EQ(got[0].body, "tunnelled");
  EXPECT_EQ(got[1].body, "tunnelled");
  EXPECT_EQ(got[2].error, "");
  EXPECT_EQ(got[2].body, "proxied plain");
  const auto tunnelled = secure.Requests();
  ASSERT_EQ(tunnelled.size(), 2u);
  EXPECT_EQ(tunnelled[0].conn, tunnelled[1].conn);  // the tunnel was kept for the second GET
  EXPECT_NE(tunnelled[0].raw.find("Host: proxied.test:" + std::to_string(secure.port())),
            std::string::npos);
  ASSERT_EQ(open.Requests().size(), 1u);
  EXPECT_EQ(open.Requests()[0].raw.rfind("GET /p?q HTTP/1.", 0), 0u) << open.Requests()[0].raw;
  EXPECT_NE(proxy.Log().find("proxied.test"), std::string::npos);
}

}  // namespace
}  // namespace orvane::test
