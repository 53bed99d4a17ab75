// The reading of PEM texts in the usual form gives exactly what OpenSSL's PEM reader gives, and
// takes no text in any other form, which is then left to that reader.
#include "net/usual_pem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "unit/net/cert_der.h"
#include "unit/net/openssl_pem.h"

namespace orvane::net {
namespace {

using test::Base64;
using test::Block;
using test::Body;
using test::DerOfPemFile;
using test::ReadFile;
using test::TestCerts;

// What OpenSSL's reader decodes, as certificate blocks without header lines.
std::vector<std::string> OpensslCertificates(const std::string& text) {
  std::vector<std::string> out;
  for (const test::PemBlock& block : test::OpensslPemBlocks(text)) {
    EXPECT_EQ(block.label, "CERTIFICATE");
    EXPECT_EQ(block.header, "");
    out.push_back(block.data);
  }
  return out;
}

TEST(UsualPem, DecodesWhatOpenSslDecodes) {
  // Bodies of every size up to 200 bytes: every padding, last lines of every length, and
  // bodies that fill their last line.
  std::string text;
  std::vector<std::string> want;
  std::string bytes;
  for (size_t size = 1; size <= 200; ++size) {
    bytes += static_cast<char>(size * 37 + 11);
    text += Block("CERTIFICATE", bytes);
    want.push_back(bytes);
  }
  for (const std::string& path : {TestCerts::Get().ca, TestCerts::Get().Cert("server")}) {
    text += ReadFile(path);
    want.push_back(DerOfPemFile(path));
  }
  std::vector<std::string> got{"kept"};
  ASSERT_TRUE(DecodeUsualPem(text, got));
  want.insert(want.begin(), "kept");
  EXPECT_EQ(got, want);
  got.erase(got.begin());
  EXPECT_EQ(got, OpensslCertificates(text));

  got.clear();
  EXPECT_TRUE(DecodeUsualPem("", got));
  EXPECT_TRUE(got.empty());
}

TEST(UsualPem, TakesNoOtherForm) {
  const std::string der = DerOfPemFile(TestCerts::Get().ca);
  const std::string block = Block("CERTIFICATE", der);
  const std::string body = Body(der);
  const std::string digits = Base64(der);
  std::string badDigit = body;
  badDigit[5] = '!';
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"carriage returns", Block("CERTIFICATE", der, "\r\n")},
      {"text before the block", "subject=CN = x\n" + block},
      {"a blank line between blocks", block + "\n" + block},
      {"no line feed at the end", block.substr(0, block.size() - 1)},
      {"lines of 76", "-----BEGIN CERTIFICATE-----\n" + digits.substr(0, 76) + "\n" +
                          digits.substr(76) + "\n-----END CERTIFICATE-----\n"},
      {"another label", Block("X509 CERTIFICATE", der)},
      {"a header line",
       "-----BEGIN CERTIFICATE-----\nComment: x\n\n" + body + "-----END CERTIFICATE-----\n"},
      {"a blank after the BEGIN line",
       "-----BEGIN CERTIFICATE----- \n" + body + "-----END CERTIFICATE-----\n"},
      {"a character that is no digit",
       "-----BEGIN CERTIFICATE-----\n" + badDigit + "-----END CERTIFICATE-----\n"},
      {"padding before the last line",
       "-----BEGIN CERTIFICATE-----\nQQ==\n" + body + "-----END CERTIFICATE-----\n"},
      {"a short line before the last",
       "-----BEGIN CERTIFICATE-----\nQUJD\n" + body + "-----END CERTIFICATE-----\n"},
      {"three padding characters",
       "-----BEGIN CERTIFICATE-----\nQ===\n-----END CERTIFICATE-----\n"},
      {"an empty body", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n"},
      {"no END line", "-----BEGIN CERTIFICATE-----\n" + body},
      {"an END line with another label",
       "-----BEGIN CERTIFICATE-----\n" + body + "-----END X509 CRL-----\n"},
      {"a sound block, then a damaged one", block + "-----BEGIN CERTIFICATE-----\nMII!\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    EXPECT_FALSE(DecodeUsualPem(c.text, got)) << c.what;
    EXPECT_TRUE(got.empty()) << c.what;
  }
}

}  // namespace
}  // namespace orvane::net
