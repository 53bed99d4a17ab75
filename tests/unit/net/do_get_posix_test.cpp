// DoGet's retry with the fallback roots, where no system root can be loaded: the system store
// points at nothing and the fixed fallback file is provided in a private mount namespace.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixtures.h"
#include "support/forward_proxy.h"
#include "support/namespace.h"
#include "unit/net/cert_der.h"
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

// "No root at all" means that no file of the store yields a certificate, however much it holds.
TEST_F(DoGetFallback, TakenWhenNoFileOfTheStoreHoldsACertificate) {
  const std::string url = server_.base() + "/conf";
  const std::string ca = ReadFile(TestCerts::Get().ca);
  const std::string der = DerOfPemFile(TestCerts::Get().ca);
  // Sound up to the subject, but no certificate: the signature is no BIT STRING.
  std::string broken = der;
  const size_t tbs = HeaderSize(broken, 0);
  const size_t signatureAlgorithm = tbs + ElementSize(broken, tbs);
  broken[signatureAlgorithm + ElementSize(broken, signatureAlgorithm)] = 0x04;
  const auto* bytes = reinterpret_cast<const unsigned char*>(broken.data());
  X509* parsed = d2i_X509(nullptr, &bytes, static_cast<long>(broken.size()));
  ASSERT_EQ(parsed, nullptr);
  X509_free(parsed);
  const std::string unusable =
      ReadFile(TestCerts::Get().Key("server")) + Block("certificate", der) +
      "-----BEGIN CERTIFICATE-----\nComment: x\n\n" + Body(der) + "-----END CERTIFICATE-----\n" +
      "-----BEGIN CERTIFICATE-----\nMIIB!!!!\n-----END CERTIFICATE-----\n" +
      Block("CERTIFICATE", "hello") + Block("CERTIFICATE", broken) +
      "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n";
  WriteFile(scratch_ / "unusable.pem", unusable);
  std::filesystem::create_directories(scratch_ / "folder");
  std::filesystem::create_directories(scratch_ / "folder-with-ca");
  WriteFile(scratch_ / "folder/unusable.pem", unusable);
  WriteFile(scratch_ / "folder/ca.der", der);
  WriteFile(scratch_ / "folder/empty", "");
  std::filesystem::create_symlink("unusable.pem", scratch_ / "folder/0a1b2c3d.0");
  WriteFile(scratch_ / "folder-with-ca/ca.pem", ReadFile(TestCerts::Get().otherCa));

  const std::string notFound = "Could not find any fallback root certificates";
  const std::string unknown = "Get " + url + ": x509: certificate signed by unknown authority";
  const struct {
    const char* what;
    std::string file;
    std::string folders;
    std::string error;
  } cases[] = {
      {"nothing usable in the file", scratch_ / "unusable.pem", scratch_ / "missing", notFound},
      {"nothing usable in the file or the folder", scratch_ / "unusable.pem", scratch_ / "folder",
       notFound},
      {"a certificate in a second folder", scratch_ / "unusable.pem",
       scratch_ / "folder:" + scratch_ / "folder-with-ca", unknown},
  };
  for (const auto& c : cases) {
    MountSetup mounts;
    mounts.privateCertDir = true;  // and no fallback file there
    const GetOutcome got =
        RunGet(url, DriverEnv({{"SSL_CERT_FILE", c.file}, {"SSL_CERT_DIR", c.folders}}), &mounts);
    EXPECT_EQ(got.error, c.error) << c.what;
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
