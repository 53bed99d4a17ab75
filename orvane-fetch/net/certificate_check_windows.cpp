#include "net/certificate_check.h"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <cstdint>

namespace orvane::net {
namespace {

// The length of the outermost DER element (tag, length, contents); 0 when the header is not
// a definite-length one that fits. CryptoAPI ignores bytes after the certificate, so the
// "nothing after it" rule is checked here.
size_t OuterElementLength(std::string_view der) {
  if (der.size() < 2) return 0;
  const auto first = static_cast<unsigned char>(der[1]);
  if (first < 0x80) return 2 + size_t{first};
  const size_t count = first & 0x7f;
  if (count == 0 || count > 4 || der.size() < 2 + count) return 0;
  size_t length = 0;
  for (size_t i = 0; i < count; ++i)
    length = (length << 8) | static_cast<unsigned char>(der[2 + i]);
  return 2 + count + length;
}

}  // namespace

bool IsOneCertificate(std::string_view der) {
  if (der.empty() || der.size() > UINT32_MAX) return false;
  if (OuterElementLength(der) != der.size()) return false;
  PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                                     reinterpret_cast<const BYTE*>(der.data()),
                                                     static_cast<DWORD>(der.size()));
  if (cert == nullptr) return false;
  CertFreeCertificateContext(cert);
  return true;
}

}  // namespace orvane::net
