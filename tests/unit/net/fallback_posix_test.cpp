// The root-certificate fallback end to end: one DoGet in a driver process whose system trust
// store is empty (SSL_CERT_FILE / SSL_CERT_DIR name nothing) and whose fixed fallback file is
// whatever a private mount namespace puts there.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"
#include "support/namespace.h"

namespace orvane::test {
namespace {

constexpr const char* kFallbackName = "UTN_USERFirst_Hardware_Root_CA.pem";
const std::string kNotFound = "error: Could not find any fallback root certificates\n";
const std::string kUnknownAuthority = "x509: certificate signed by unknown authority";
const std::string kBody = "fetched with the fallback roots";

class Fallback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanUseMountNamespaces()) {
      GTEST_SKIP() << "needs root and a private mount namespace (unshare -m) to put a file at "
                      "the fixed fallback path without touching the machine's /etc";
    }
    WriteFile(scratch_ / "hosts", "127.0.0.1 localhost\n127.0.0.1 releases.test\n");
    WriteFile(scratch_ / "empty.pem", "");
  }

  // A TLS server on 127.0.0.1 answering /conf.
  std::unique_ptr<ReleaseServer> Server(const std::string& cert = "server") {
    ServerOptions options;
    options.cert = cert;
    auto server = std::make_unique<ReleaseServer>(options);
    server->SetRoutes(R"({"/conf": {"body": ")" + kBody + R"("}})");
    return server;
  }

  // The environment of a host whose system store holds nothing, with no proxy.
  CommandOptions NoSystemRoots() const {
    CommandOptions options;
    options.env["SSL_CERT_FILE"] = scratch_ / "no-such-bundle.pem";
    options.env["SSL_CERT_DIR"] = scratch_ / "no-such-dir";
    for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY",
                             "all_proxy", "NO_PROXY", "no_proxy"}) {
      options.env[name] = std::nullopt;
    }
    return options;
  }

  // One DoGet of url inside a namespace whose fallback file is `fallbackSource` (none when
  // empty). The outcome as the driver describes it, its "== URL" line left out; a success
  // reads "status N" and the body.
  CommandResult Get(const std::string& url, const std::string& fallbackSource,
                    const CommandOptions& options) const {
    MountSetup setup;
    setup.hostsFile = scratch_ / "hosts";
    setup.privateCertDir = true;
    if (!fallbackSource.empty()) setup.certFiles = {{kFallbackName, fallbackSource}};
    CommandResult result = RunInMountNamespace(setup, {ORVANE_DRIVER_GET_DRIVER, url}, options);
    const std::string heading = "== " + url + "\n";
    if (result.out.rfind(heading, 0) != 0) return result;
    result.out.erase(0, heading.size());
    if (result.out.rfind("status ", 0) == 0) {
      const std::string status = result.out.substr(0, result.out.find('\n') + 1);
      const size_t body = result.out.find("\nbody ");
      const size_t bytes = result.out.find('\n', body + 1);
      if (body != std::string::npos && bytes != std::string::npos) {
        result.out = status + result.out.substr(bytes + 1);
      }
    }
    return result;
  }

  ScratchDir scratch_;
};

TEST_F(Fallback, SecondAttemptTrustsExactlyTheFallbackFile) {
  const TestCerts& certs = TestCerts::Get();
  auto server = Server();
  const std::string url = server->base() + "/conf";
  struct Case {
    const char* what;
    std::string fallback;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"the fallback file holds the server's CA", certs.ca, "status 200\n" + kBody + "\n"},
      {"an empty fallback file", scratch_ / "empty.pem",
       "error: Get " + url + ": " + kUnknownAuthority + "\n"},
      {"a fallback file with another CA", certs.otherCa,
       "error: Get " + url + ": " + kUnknownAuthority + "\n"},
      {"no fallback file", "", kNotFound},
  };
  for (const Case& c : cases) {
    const CommandResult result = Get(url, c.fallback, NoSystemRoots());
    EXPECT_EQ(result.exitStatus, 0) << c.what << ": " << result.err;
    EXPECT_EQ(result.out, c.want) << c.what;
    EXPECT_EQ(result.out.find("system roots"), std::string::npos) << c.what;
  }
}

// The fallback client still checks the server's name and validity.
TEST_F(Fallback, SecondAttemptStillVerifiesNameAndDates) {
  const TestCerts& certs = TestCerts::Get();
  auto wrongName = Server("wrongname");
  auto expired = Server("expired");
  const std::string wrongUrl =
      "https://releases.test:" + std::to_string(wrongName->port()) + "/conf";
  const std::string expiredUrl = expired->base() + "/conf";
  EXPECT_EQ(
      Get(wrongUrl, certs.ca, NoSystemRoots()).out,
      "error: Get " + wrongUrl +
          ": x509: certificate is valid for wrong.example, other.example, not releases.test\n");
  EXPECT_EQ(Get(expiredUrl, certs.ca, NoSystemRoots()).out,
            "error: Get " + expiredUrl + ": x509: certificate has expired or is not yet valid\n");
}

// With a system store that loads, the fallback is never taken, whatever the fallback file says.
TEST_F(Fallback, NotTakenWhenTheSystemStoreLoads) {
  const TestCerts& certs = TestCerts::Get();
  auto server = Server();
  const std::string url = server->base() + "/conf";
  CommandOptions trusting = NoSystemRoots();
  trusting.env["SSL_CERT_FILE"] = certs.ca;
  EXPECT_EQ(Get(url, "", trusting).out, "status 200\n" + kBody + "\n");

  CommandOptions otherRoots = NoSystemRoots();
  otherRoots.env["SSL_CERT_FILE"] = certs.otherCa;
  EXPECT_EQ(Get(url, certs.ca, otherRoots).out,
            "error: Get " + url + ": " + kUnknownAuthority + "\n");
}

// The first attempt goes through the proxy of the environment; the repeated one goes direct.
TEST_F(Fallback, SecondAttemptGoesDirect) {
  const TestCerts& certs = TestCerts::Get();
  auto server = Server();
  const std::string log = scratch_ / "proxy.log";
  BackgroundProcess proxy({ORVANE_PYTHON, std::string(ORVANE_FIXTURES) + "/tunnel_proxy.py",
                           "--record", log, "--resolve", "releases.test=127.0.0.1"},
                          scratch_ / "proxy.err");
  const int proxyPort = AwaitReadyPort(proxy, "tunnel_proxy.py");
  const std::string authority = "releases.test:" + std::to_string(server->port());
  CommandOptions options = NoSystemRoots();
  options.env["HTTP_PROXY"] = "http://127.0.0.1:" + std::to_string(proxyPort);

  const CommandResult result = Get("https://" + authority + "/conf", certs.ca, options);
  EXPECT_EQ(result.out, "status 200\n" + kBody + "\n") << result.err;

  std::vector<std::string> connects;
  const std::string record = ReadFile(log);
  for (size_t at = record.find("CONNECT "); at != std::string::npos;
       at = record.find("CONNECT ", at + 1)) {
    connects.push_back(record.substr(at, record.find("\r\n", at) - at));
  }
  EXPECT_EQ(connects, std::vector<std::string>{"CONNECT " + authority + " HTTP/1.1"});
  // Only the repeated attempt got as far as a request; the first one's handshake failed.
  ASSERT_EQ(server->Requests().size(), 1u);
  EXPECT_EQ(server->Requests()[0].raw.rfind("GET /conf HTTP/1.1\r\nHost: " + authority + "\r\n", 0),
            0u)
      << server->Requests()[0].raw;
}

// Every DoGet call that meets an empty system store builds its own fallback client again; the
// first one's, dropped with its response, leaves nothing the second one needs.
TEST_F(Fallback, EveryCallFallsBackAgain) {
  const TestCerts& certs = TestCerts::Get();
  auto server = Server();
  const std::string url = server->base() + "/conf";
  MountSetup setup;
  setup.privateCertDir = true;
  setup.certFiles = {{kFallbackName, certs.ca}};
  const CommandResult result =
      RunInMountNamespace(setup, {ORVANE_DRIVER_GET_DRIVER, url, url}, NoSystemRoots());
  const std::string one = "== " + url + "\nstatus 200\n";
  const std::string body = "body " + std::to_string(kBody.size()) + "\n" + kBody + "\n";
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  size_t at = 0;
  for (int call = 0; call < 2; ++call) {
    at = result.out.find(one, at);
    ASSERT_NE(at, std::string::npos) << "call " << call << ":\n" << result.out;
    at = result.out.find(body, at);
    ASSERT_NE(at, std::string::npos) << "call " << call << ":\n" << result.out;
  }
  EXPECT_EQ(server->Requests().size(), 2u);
}

}  // namespace
}  // namespace orvane::test
