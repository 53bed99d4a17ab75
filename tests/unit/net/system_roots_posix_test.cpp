// Which roots the default client trusts, for system stores laid out in scratch folders and
// named by SSL_CERT_FILE and SSL_CERT_DIR: every certificate of the file and of every file in
// the folders, whatever the names and forms, and nothing else. Two CAs with one subject name
// sign the two servers, so a lookup by subject must find both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "unit/net/cert_der.h"
#include "unit/net/get_outcome.h"

namespace orvane::test {
namespace {

const std::string kUnknownAuthority = "x509: certificate signed by unknown authority";

// A file of a certificate folder: its text, or a symbolic link to `linkTo`.
struct Entry {
  std::string name;
  std::string text;
  std::string linkTo;
};

struct Layout {
  const char* what;
  std::string file;  // the text of SSL_CERT_FILE; none there when empty
  std::vector<Entry> folder;
  bool trustsFirst;   // the server of the first CA
  bool trustsSecond;  // the server of the second CA
};

// The certificate blocks of a PEM text with base64 lines of `width` ended by `eol`.
std::string Rewrapped(const std::string& der, size_t width, const std::string& eol) {
  const std::string digits = Base64(der);
  std::string out = "-----BEGIN CERTIFICATE-----" + eol;
  for (size_t at = 0; at < digits.size(); at += width) out += digits.substr(at, width) + eol;
  return out + "-----END CERTIFICATE-----" + eol;
}

// The same certificate with the outer length in BER's indefinite form, which OpenSSL reads.
std::string IndefiniteLength(const std::string& der) {
  return std::string("\x30\x80", 2) + der.substr(HeaderSize(der, 0)) + std::string(2, '\0');
}

class SystemRoots : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MakeCertFolder(secondCerts_.path()).exitStatus, 0);
    ServerOptions options;
    options.certDir = secondCerts_.path();
    second_ = std::make_unique<ReleaseServer>(options);
    for (ReleaseServer* server : {&first_, second_.get()}) {
      server->SetRoutes(R"({"*": {"body": "trusted"}})");
    }
    firstCa_ = ReadFile(TestCerts::Get().ca);
    secondCa_ = ReadFile(secondCerts_ / "ca.pem");
    firstDer_ = DerOfPemFile(TestCerts::Get().ca);
    secondDer_ = DerOfPemFile(secondCerts_ / "ca.pem");
    ASSERT_FALSE(firstDer_.empty());
    ASSERT_FALSE(secondDer_.empty());
  }

  // Lays the store out in a folder of its own and gets one URL of each server with it.
  void Check(const Layout& layout, size_t index) {
    const std::string root = scratch_ / ("store" + std::to_string(index));
    const std::string folder = root + "/certs";
    std::filesystem::create_directories(folder);
    if (!layout.file.empty()) WriteFile(root + "/bundle.pem", layout.file);
    for (const Entry& entry : layout.folder) {
      const std::string path = folder + "/" + entry.name;
      if (entry.linkTo.empty()) {
        WriteFile(path, entry.text);
      } else {
        std::filesystem::create_symlink(entry.linkTo, path);
      }
    }
    const std::string urls[] = {first_.base() + "/x", second_->base() + "/x"};
    const std::vector<GetOutcome> got =
        RunGets({urls[0], urls[1]},
                DriverEnv({{"SSL_CERT_FILE", root + "/bundle.pem"}, {"SSL_CERT_DIR", folder}}));
    ASSERT_EQ(got.size(), 2u) << layout.what << ": " << (got.empty() ? "" : got[0].error);
    const bool trusts[] = {layout.trustsFirst, layout.trustsSecond};
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(got[i].error, trusts[i] ? "" : "Get " + urls[i] + ": " + kUnknownAuthority)
          << layout.what << ", server " << i + 1;
      EXPECT_EQ(got[i].body, trusts[i] ? "trusted" : "") << layout.what << ", server " << i + 1;
    }
  }

  ScratchDir scratch_;
  ScratchDir secondCerts_;
  ReleaseServer first_;
  std::unique_ptr<ReleaseServer> second_;
  std::string firstCa_, secondCa_, firstDer_, secondDer_;
};

TEST_F(SystemRoots, EveryCertificateOfTheFileAndTheFoldersWhateverTheNames) {
  const std::string damaged = "-----BEGIN CERTIFICATE-----\nMIIB!!!!\n-----END CERTIFICATE-----\n";
  const std::string otherCa = ReadFile(TestCerts::Get().otherCa);
  const std::string key = ReadFile(TestCerts::Get().Key("server"));
  const std::vector<Layout> layouts = {
      {"a folder of plain .pem files without hash links",
       "",
       {{"first.pem", firstCa_, ""}, {"second.pem", secondCa_, ""}},
       true,
       true},
      {"a file holding several certificates", otherCa + firstCa_ + secondCa_, {}, true, true},
      {"one certificate only in the file, the other only in the folder",
       firstCa_,
       {{"second.crt", secondCa_, ""}},
       true,
       true},
      {"only the first CA", firstCa_, {}, true, false},
      {"only the second CA, in the folder", "", {{"ca", secondCa_, ""}}, false, true},
      {"a CA that signed neither", otherCa, {{"other.pem", otherCa, ""}}, false, false},
      {"a damaged block between good ones", firstCa_ + damaged + secondCa_, {}, true, true},
      {"a damaged block and a key before a good one in the folder",
       "",
       {{"mixed.pem", damaged + key + secondCa_, ""}, {"first.pem", firstCa_, ""}},
       true,
       true},
      {"Debian's layout: names, hash links, a bundle in the folder",
       "",
       {{"First.pem", firstCa_, ""},
        {"0a1b2c3d.0", "", "First.pem"},
        {"Second.pem", "", secondCerts_ / "ca.pem"},
        {"deadbeef.0", "", "Second.pem"},
        {"ca-certificates.crt", firstCa_ + secondCa_, ""}},
       true,
       true},
      {"a hash-like name that is not the subject's hash",
       "",
       {{"00000000.0", secondCa_, ""}},
       false,
       true},
      {"carriage returns, text around the blocks and 76-column lines",
       "Issuer: CN = orvane-fetch test CA\r\n" + Rewrapped(firstDer_, 64, "\r\n") + "trailer\n",
       {{"wide.pem", Rewrapped(secondDer_, 76, "\n"), ""}},
       true,
       true},
      {"the older X509 CERTIFICATE label", Block("X509 CERTIFICATE", firstDer_), {}, true, false},
      {"a certificate in BER form",
       Block("CERTIFICATE", IndefiniteLength(secondDer_)),
       {},
       false,
       true},
      // The other CA keeps the store from being empty, which would call for the fallback.
      {"a DER file and a block with a header line are not read",
       "-----BEGIN CERTIFICATE-----\nComment: first\n\n" + Body(firstDer_) +
           "-----END CERTIFICATE-----\n",
       {{"second.der", secondDer_, ""}, {"first.pem", "", "../bundle.pem"}, {"o", otherCa, ""}},
       false,
       false},
  };
  for (size_t i = 0; i < layouts.size(); ++i) Check(layouts[i], i);
}

}  // namespace
}  // namespace orvane::test
