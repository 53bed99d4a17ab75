#include "net/connection_reuse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane::net {
namespace {

ExchangeRequest Request(const std::string& url, const std::string& proxy = "") {
  ExchangeRequest request;
  request.url = ParseUrl(url).value;
  if (!proxy.empty()) request.proxy = ParseUrl(proxy).value;
  return request;
}

TEST(ConnectionPoolKey, ThroughAProxyOnePoolPerServer) {
  const std::string proxy = "http://127.0.0.1:3128";
  const std::string key = ConnectionPoolKey(Request("https://a.test/x", proxy));
  struct Case {
    std::string url;
    std::string proxy;
    bool samePool;
  };
  const std::vector<Case> cases = {
      {"https://a.test/other?q=1", proxy, true},
      {"https://a.test:443/x", proxy, true},
      {"https://user:pw@a.test/x", proxy, true},
      {"https://b.test/x", proxy, false},
      {"https://a.test:8443/x", proxy, false},
      {"http://a.test/x", proxy, false},
      {"http://a.test:443/x", proxy, false},
      {"https://a.test/x", "http://127.0.0.1:3129", false},
      {"https://a.test/x", "http://other:pw@127.0.0.1:3128", false},
      {"https://a.test/x", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " via " + c.proxy);
    EXPECT_EQ(ConnectionPoolKey(Request(c.url, c.proxy)) == key, c.samePool);
  }
  // Direct requests share one pool: the transport keeps those apart by server itself.
  EXPECT_EQ(ConnectionPoolKey(Request("https://a.test/x")),
            ConnectionPoolKey(Request("http://b.test:8080/y")));
}

TEST(MayKeepConnection, NoTunnelIsKeptWherePoolsGoByTheProxyAlone) {
  const std::string proxy = "http://127.0.0.1:3128";
  struct Case {
    std::string url;
    std::string proxy;
    bool perSession;
    bool byProxyOnly;
  };
  const std::vector<Case> cases = {
      {"https://a.test/x", "", true, true},
      {"http://a.test/x", "", true, true},
      {"http://a.test/x", proxy, true, true},
      {"https://a.test/x", proxy, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " via " + c.proxy);
    EXPECT_EQ(MayKeepConnection(Request(c.url, c.proxy), PoolScope::kPerSession), c.perSession);
    EXPECT_EQ(MayKeepConnection(Request(c.url, c.proxy), PoolScope::kByProxyOnly), c.byProxyOnly);
  }
}

}  // namespace
}  // namespace orvane::net
