#include "net/pem_reader.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "unit/net/cert_der.h"

namespace orvane::net {
namespace {

using test::TestCerts;

using test::Base64;
using test::Block;
using test::Body;
using test::DerOfPemFile;
using test::PaddedCertificateDer;

struct Certs {
  std::string a, b, c;
};

const Certs& Ders() {
  static const Certs certs = [] {
    const TestCerts& made = TestCerts::Get();
    return Certs{DerOfPemFile(made.ca), DerOfPemFile(made.otherCa),
                 DerOfPemFile(made.Cert("server"))};
  }();
  return certs;
}

std::vector<std::string> Read(const std::string& text) {
  RootPool pool;
  AppendCertsFromPem(pool, text);
  return pool.Certificates();
}

struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> want;
};

TEST(PemReader, TakesExactlyTheSoundCertificateBlocks) {
  const Certs& d = Ders();
  ASSERT_FALSE(d.a.empty());
  ASSERT_FALSE(d.b.empty());
  ASSERT_FALSE(d.c.empty());
  const std::string a = Block("CERTIFICATE", d.a);
  const std::string b = Block("CERTIFICATE", d.b);
  const std::string aBody = Body(d.a);
  const std::string noEol = a.substr(0, a.size() - 1);
  std::string damaged = aBody;
  damaged[10] = '!';
  // A certificate whose base64 form ends in padding, to leave that padding out.
  const std::string padded = PaddedCertificateDer();
  ASSERT_NE(padded.size() % 3, 0u) << "could not make a certificate with a padded base64 form";
  std::string unpadded = Base64(padded);
  while (unpadded.back() == '=') unpadded.pop_back();

  const std::vector<Case> cases = {
      {"empty text", "", {}},
      {"one block", a, {d.a}},
      {"file order", a + b + Block("CERTIFICATE", d.c), {d.a, d.b, d.c}},
      {"the same certificate twice", a + a, {d.a}},
      {"a duplicate later in the file keeps the first place", a + b + a, {d.a, d.b}},
      {"text around the blocks",
       "Certificate:\n    Data: version 3\n    Issuer: CN = x\n" + a + "\nsome trailer\n" + b +
           "trailing text without newline",
       {d.a, d.b}},
      {"certificate, private key, certificate with a header line",
       a + Block("PRIVATE KEY", "\x30\x03\x02\x01\x00") + "-----BEGIN CERTIFICATE-----\n" +
           "Proc-Type: 4,ENCRYPTED\n\n" + Body(d.b) + "-----END CERTIFICATE-----\n",
       {d.a}},
      {"header lines then a sound block",
       "-----BEGIN CERTIFICATE-----\nA: 1\nB: 2\n\n" + Body(d.b) + "-----END CERTIFICATE-----\n" +
           a,
       {d.a}},
      {"lower-case label", Block("certificate", d.a), {}},
      {"other labels", Block("X509 CERTIFICATE", d.a) + Block("TRUSTED CERTIFICATE", d.a), {}},
      {"a space after the label", Block("CERTIFICATE ", d.a), {}},
      {"END line with another label",
       "-----BEGIN CERTIFICATE-----\n" + aBody + "-----END PRIVATE KEY-----\n",
       {d.a}},
      {"END line with nothing after END and its space",
       "-----BEGIN CERTIFICATE-----\n" + aBody + "-----END \n",
       {d.a}},
      {"carriage returns and line feeds", Block("CERTIFICATE", d.a, "\r\n") + b, {d.a, d.b}},
      {"spaces and tabs after the BEGIN line",
       "-----BEGIN CERTIFICATE----- \t \r\n" + aBody + "-----END CERTIFICATE-----\n",
       {d.a}},
      {"spaces, tabs and line breaks inside the body",
       "-----BEGIN CERTIFICATE-----\n" + Base64(d.a).insert(8, " \t\r\n \n") +
           "\n-----END CERTIFICATE-----\n",
       {d.a}},
      {"the whole body on one line",
       "-----BEGIN CERTIFICATE-----\n" + Base64(d.a) + "\n-----END CERTIFICATE-----\n",
       {d.a}},
      {"last line without a line feed", noEol, {d.a}},
      {"BEGIN not at the start of a line", " " + a + "x" + b, {}},
      {"END not at the start of a line",
       "-----BEGIN CERTIFICATE-----\n" + aBody + " -----END CERTIFICATE-----\n",
       {}},
      {"BEGIN line without closing hyphens, then a sound block",
       "-----BEGIN CERTIFICATE----\n" + aBody + "-----END CERTIFICATE-----\n" + b,
       {d.b}},
      {"BEGIN line with text after the hyphens",
       "-----BEGIN CERTIFICATE-----x\n" + aBody + "-----END CERTIFICATE-----\n",
       {}},
      {"damaged base64, then a sound block",
       "-----BEGIN CERTIFICATE-----\n" + damaged + "-----END CERTIFICATE-----\n" + b,
       {d.b}},
      {"no END line of its own: the next block's BEGIN line is found again",
       "-----BEGIN CERTIFICATE-----\n" + aBody + b,
       {d.b}},
      {"no END line at all", "-----BEGIN CERTIFICATE-----\n" + aBody, {}},
      {"padding missing",
       "-----BEGIN CERTIFICATE-----\n" + unpadded + "\n-----END CERTIFICATE-----\n" + b,
       {d.b}},
      {"padding in the middle",
       "-----BEGIN CERTIFICATE-----\nQQ==\n" + aBody + "-----END CERTIFICATE-----\n",
       {}},
      {"three padding characters",
       "-----BEGIN CERTIFICATE-----\n" + Base64("ab") + "==\n-----END CERTIFICATE-----\n",
       {}},
      {"empty body", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n" + a, {d.a}},
      {"body is base64 but no certificate", Block("CERTIFICATE", "hello, world"), {}},
      {"a certificate followed by more bytes", Block("CERTIFICATE", d.a + '\0') + b, {d.b}},
      {"two certificates in one block", Block("CERTIFICATE", d.a + d.b), {}},
      {"a truncated certificate", Block("CERTIFICATE", d.a.substr(0, d.a.size() - 1)), {}},
      {"a private key block holding a certificate", Block("PRIVATE KEY", d.a), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.text), c.want) << c.name;
  }
}

TEST(PemReader, CrlfAndLfFilesGiveTheSamePool) {
  const Certs& d = Ders();
  const std::string lf = "intro\n" + Block("CERTIFICATE", d.a) + Block("RSA PRIVATE KEY", "k") +
                         Block("CERTIFICATE", d.b);
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(Read(lf), Read(crlf));
  EXPECT_EQ(Read(lf), (std::vector<std::string>{d.a, d.b}));
}

TEST(PemReader, ReportsWhetherItAddedAnything) {
  const Certs& d = Ders();
  RootPool pool;
  EXPECT_FALSE(AppendCertsFromPem(pool, "nothing here"));
  EXPECT_TRUE(AppendCertsFromPem(pool, Block("CERTIFICATE", d.a)));
  EXPECT_FALSE(AppendCertsFromPem(pool, Block("CERTIFICATE", d.a)));  // already there
  EXPECT_EQ(pool.Certificates(), std::vector<std::string>{d.a});
}

// A block that fails to parse must leave nothing on OpenSSL's error queue, where a later TLS
// failure would be reported with it.
TEST(PemReader, LeavesNoOpenSslErrorsBehind) {
  const Certs& d = Ders();
  ERR_clear_error();
  Read(Block("CERTIFICATE", "not a certificate") + Block("CERTIFICATE", d.a + "x") +
       Block("CERTIFICATE", d.a.substr(0, 100)));
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Inputs shaped to make a naive scanner search the whole text once per line.
TEST(PemReader, ManyUnclosedBlocksStayLinear) {
  const Certs& d = Ders();
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "-----BEGIN CERTIFICATE-----\nQUJD\n";
  text += Block("CERTIFICATE", d.a);
  EXPECT_EQ(Read(text), std::vector<std::string>{d.a});
  std::string noEnd;
  for (int i = 0; i < 200000; ++i) noEnd += "-----BEGIN CERTIFICATE-----\nA: b\n";
  EXPECT_TRUE(Read(noEnd).empty());
}

}  // namespace
}  // namespace orvane::net
