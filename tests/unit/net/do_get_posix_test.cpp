// DoGet's retry with the fallback roots, where no system root can be loaded: the system store
// points at nothing and the fixed fallback file is provided in a private mount namespace.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/forward_proxy.h"
#include "support/namespace.h"
#include "unit/net/get_outcome.h"

namespace orvane::test {
namespace {

constexpr const char* kFallbackName = "UTN_USERFirst_Hardware_Root_CA.pem";

class DoGetFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanUseMountNamespaces()) {
      GTEST_SKIP() << "needs root and a private mount namespace (unshare -m) to provide the "
                      "fallback certificate file";
    }
    server_.SetRoutes(R"({"*": {"body": "fetched"}})");
    WriteFile(scratch_ / "empty.pem", "");
  }
  CommandOptions NoSystemRoots(std::map<std::string, std::optional<std::string>> extra = {}) {
    extra["SSL_CERT_FILE"] = scratch_ / "missing/ca-certificates.crt";
    extra["SSL_CERT_DIR"] = scratch_ / "missing";
    return DriverEnv(extra);
  }
  ReleaseServer server_;
  ScratchDir scratch_;
};

TEST_F(DoGetFallback, OutcomeFollowsTheFallbackFile) {
  const std::string url = server_.base() + "/conf";
  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    std::string error;
  } cases[] = {
      {{{kFallbackName, TestCerts::Get().ca}}, ""},
      {{{kFallbackName, TestCerts::Get().otherCa}},
       "Get " + url + ": x509: certificate signed by unknown authority"},
      {{{kFallbackName, scratch_ / "empty.pem"}},
       "Get " + url + ": x509: certificate signed by unknown authority"},
      {{}, "Could not find any fallback root certificates"},
  };
  for (const auto& c : cases) {
    MountSetup mounts;
    mounts.privateCertDir = true;
    mounts.certFiles = c.files;
    // Twice in one process: the second call starts again from the default client.
    const std::vector<GetOutcome> got = RunGets({url, url}, NoSystemRoots(), &mounts);
    ASSERT_EQ(got.size(), 2u) << (got.empty() ? "" : got[0].error);
    for (const GetOutcome& one : got) {
      EXPECT_EQ(one.error, c.error);
      EXPECT_EQ(one.body, c.error.empty() ? "fetched" : "");
      EXPECT_EQ(one.error.find("system roots"), std::string::npos);
    }
  }
}

TEST_F(DoGetFallback, PlainHttpNeedsNoRoots) {
  // Outside a namespace, plain http needs no roots at all.
  ServerOptions plain;
  plain.tls = false;
  ReleaseServer open(plain);
  open.SetRoutes(R"({"*": {"body": "plain"}})");
  const GetOutcome got = RunGet(open.base() + "/x", NoSystemRoots());
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.body, "plain");
}

TEST_F(DoGetFallback, SecondAttemptGoesDirectWhereTheFirstUsedTheProxy) {
  ForwardProxy proxy;
  MountSetup mounts;
  mounts.hostsFile = proxy.hostsFile();
  mounts.certFiles = {{kFallbackName, TestCerts::Get().ca}};
  const std::string url = "https://proxied.test:" + std::to_string(server_.port()) + "/conf";
  const GetOutcome got = RunGet(url, NoSystemRoots({{"HTTP_PROXY", proxy.url()}}), &mounts);
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.body, "fetched");
  // The first attempt's tunnel reached the server (and failed its certificate check there).
  EXPECT_NE(proxy.Log().find("proxied.test"), std::string::npos);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

}  // namespace
}  // namespace orvane::test
