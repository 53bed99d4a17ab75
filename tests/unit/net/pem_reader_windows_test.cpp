// The PEM reader on Windows, where CryptoAPI decides what is one DER certificate.
#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <string>
#include <vector>

#include "net/base64.h"
#include "net/pem_reader.h"

namespace orvane::net {
namespace {

// A self-signed certificate whose DER size (398 bytes) is not a multiple of three.
const char kPem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBijCCAS+gAwIBAgIUN2ogNrsU4+zJooMSEwCp12XDxP4wCgYIKoZIzj0EAwIw\n"
    "GjEYMBYGA1UEAwwPcGVtLXJlYWRlci10ZXN0MB4XDTI2MTIyMTE5MjcxNFoXDTI2\n"
    "MTIyMjE5MjcxNFowGjEYMBYGA1UEAwwPcGVtLXJlYWRlci10ZXN0MFkwEwYHKoZI\n"
    "zj0CAQYIKoZIzj0DAQcDQgAEppLxB6xCn+NvBsioHL06FiuXQme58Epm+VekEl+X\n"
    "VBXCT9jvsYvGSKaSaATfbvWZvuYrUj8jwwTMT3mqHkg5eaNTMFEwHQYDVR0OBBYE\n"
    "FNy9mKXkFt4tpE34AzoCrKAPqveOMB8GA1UdIwQYMBaAFNy9mKXkFt4tpE34AzoC\n"
    "rKAPqveOMA8GA1UdEwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSQAwRgIhAKxv8KKG\n"
    "fB6Hj4ctavCQkxypc0nsBjYScbsGXhyH9ii7AiEAwK4VbmY+nIdiZCdCL1CCIBaX\n"
    "HOiJtv+PzXMIKcqWB/E=\n"
    "-----END CERTIFICATE-----\n";

// The DER bytes, decoded by CryptoAPI rather than by the code under test.
std::string Der() {
  DWORD size = 0;
  CryptStringToBinaryA(kPem, 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr);
  std::string der(size, '\0');
  CryptStringToBinaryA(kPem, 0, CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                       &size, nullptr, nullptr);
  der.resize(size);
  return der;
}

std::string Block(const std::string& bytes, const std::string& eol = "\n") {
  const std::string digits = EncodeBase64(bytes);
  std::string out = "-----BEGIN CERTIFICATE-----" + eol;
  for (size_t at = 0; at < digits.size(); at += 64) out += digits.substr(at, 64) + eol;
  return out + "-----END CERTIFICATE-----" + eol;
}

TEST(PemReaderOnWindows, TakesTheCertificateWithItsPaddedBase64) {
  const std::string der = Der();
  ASSERT_EQ(der.size(), 398u);
  for (const std::string& text : {std::string(kPem), Block(der, "\r\n")}) {
    RootPool pool;
    EXPECT_TRUE(AppendCertsFromPem(pool, text));
    EXPECT_EQ(pool.Certificates(), std::vector<std::string>{der});
  }
}

TEST(PemReaderOnWindows, PassesOverWhatIsNotExactlyOneCertificate) {
  const std::string der = Der();
  const std::vector<std::string> bad = {
      der + "x",                      // bytes after the certificate
      der.substr(0, der.size() - 1),  // cut short
      std::string(der.size(), '\x30'),
      "\x30\x03\x02\x01\x01",  // a well-formed DER element that is no certificate
  };
  for (const std::string& bytes : bad) {
    RootPool pool;
    EXPECT_FALSE(AppendCertsFromPem(pool, Block(bytes))) << bytes.size();
    EXPECT_TRUE(pool.Empty());
  }
  RootPool pool;
  EXPECT_TRUE(AppendCertsFromPem(pool, Block(der + "x") + kPem + kPem));
  EXPECT_EQ(pool.Certificates(), std::vector<std::string>{der});
}

}  // namespace
}  // namespace orvane::net
