// The system store's fast reading against OpenSSL's own readers, on any text: what the PEM
// reading takes must be exactly what OpenSSL's PEM reader finds, and a subject found by the DER
// walk must be the one OpenSSL's certificate parser finds.
#include <openssl/err.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "net/certificate_der.h"
#include "net/usual_pem.h"
#include "unit/net/openssl_pem.h"

namespace {

// What OpenSSL's reader decodes, where every block must be a certificate block without header.
std::vector<std::string> OpensslCertificates(std::string_view text) {
  std::vector<std::string> out;
  for (const orvane::test::PemBlock& block : orvane::test::OpensslPemBlocks(text)) {
    if (block.label != "CERTIFICATE" || !block.header.empty()) std::abort();
    out.push_back(block.data);
  }
  return out;
}

void CheckSubject(std::string_view der) {
  const std::optional<std::string_view> field = orvane::net::SubjectField(der);
  if (field) orvane::net::NameShape(*field);
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
  X509* cert = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
  ERR_clear_error();
  if (cert == nullptr) return;
  const unsigned char* name = nullptr;
  size_t nameLength = 0;
  X509_NAME_get0_der(X509_get_subject_name(cert), &name, &nameLength);
  if (field && *field != std::string_view(reinterpret_cast<const char*>(name), nameLength)) {
    std::abort();
  }
  X509_free(cert);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> blocks;
  if (orvane::net::DecodeUsualPem(text, blocks) && blocks != OpensslCertificates(text)) {
    std::abort();
  }
  CheckSubject(text);
  for (const std::string& block : blocks) CheckSubject(block);
  return 0;
}
