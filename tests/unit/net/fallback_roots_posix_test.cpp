#include "net/fallback_roots.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"
#include "support/namespace.h"
#include "unit/net/cert_der.h"

namespace orvane::net {
namespace {

using test::MountSetup;
using test::ScratchDir;
using test::TestCerts;

constexpr const char* kNoNamespace =
    "needs root and a private mount namespace (unshare -m) to put a file at the fixed fallback "
    "path without touching the machine's /etc";

std::string DerHexOfPemFile(const std::string& path) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : test::DerOfPemFile(path)) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// What the probe prints for a pool holding these certificates.
std::string Roots(const std::vector<std::string>& derHex) {
  std::string out = "roots " + std::to_string(derHex.size()) + "\n";
  for (const std::string& hex : derHex) out += hex + "\n";
  return out;
}

const std::string kNotFound = "error: Could not find any fallback root certificates\n";

// The probe inside a namespace whose /etc/ssl/certs holds exactly `files`.
test::CommandResult Probe(std::vector<std::pair<std::string, std::string>> files,
                          std::vector<std::string> args = {"roots"}) {
  MountSetup setup;
  setup.privateCertDir = true;
  setup.certFiles = std::move(files);
  args.insert(args.begin(), ORVANE_DRIVER_NET_PROBE);
  return test::RunInMountNamespace(setup, args);
}

TEST(FallbackRoots, ReadsTheFixedFileOnly) {
  if (!test::CanUseMountNamespaces()) GTEST_SKIP() << kNoNamespace;
  const TestCerts& certs = TestCerts::Get();
  ScratchDir scratch;
  const std::string ca = test::ReadFile(certs.ca);
  const std::string other = test::ReadFile(certs.otherCa);
  test::WriteFile(scratch / "empty.pem", "");
  test::WriteFile(scratch / "mixed.pem", ca + test::ReadFile(certs.Key("server")) +
                                             "-----BEGIN CERTIFICATE-----\nProc-Type: 4\n\n" +
                                             other.substr(other.find('\n') + 1));
  test::WriteFile(scratch / "twice.pem", ca + other + ca);
  const std::string name = "UTN_USERFirst_Hardware_Root_CA.pem";
  const std::string caHex = DerHexOfPemFile(certs.ca);
  const std::string otherHex = DerHexOfPemFile(certs.otherCa);

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"no file", {}, kNotFound},
      {"certificates under other names only",
       {{"ca.pem", certs.ca}, {"ca-certificates.crt", certs.ca}},
       kNotFound},
      {"a file of zero bytes: an empty pool, no error", {{name, scratch / "empty.pem"}}, Roots({})},
      {"one certificate", {{name, certs.ca}}, Roots({caHex})},
      {"certificate, private key, certificate with a header line",
       {{name, scratch / "mixed.pem"}},
       Roots({caHex})},
      {"duplicates once, in file order", {{name, scratch / "twice.pem"}}, Roots({caHex, otherHex})},
  };
  for (const Case& c : cases) {
    const test::CommandResult result = Probe(c.files);
    EXPECT_EQ(result.exitStatus, 0) << c.what << ": " << result.err;
    EXPECT_EQ(result.out, c.want) << c.what;
    EXPECT_EQ(result.err, "") << c.what << ": prints nothing";
  }
}

TEST(FallbackRoots, EachCallReadsTheFileAgain) {
  if (!test::CanUseMountNamespaces()) GTEST_SKIP() << kNoNamespace;
  const TestCerts& certs = TestCerts::Get();
  const test::CommandResult result = Probe({}, {"roots-twice", certs.ca});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, kNotFound + Roots({DerHexOfPemFile(certs.ca)}));
}

// Each call hands out a pool of its own, so one caller's pool never leaks into another's.
TEST(FallbackRoots, EveryConfigurationIsNew) {
  const Result<TlsClientConfig> first = GetFallbackTLSConfig();
  const Result<TlsClientConfig> second = GetFallbackTLSConfig();
  ASSERT_EQ(first.error.ok(), second.error.ok());
  if (!first.error.ok()) {
    EXPECT_EQ(first.error.Message(), "Could not find any fallback root certificates");
    EXPECT_EQ(first.value.rootCAs, nullptr);
    return;
  }
  ASSERT_NE(first.value.rootCAs, nullptr);
  EXPECT_NE(first.value.rootCAs, second.value.rootCAs);
}

}  // namespace
}  // namespace orvane::net
