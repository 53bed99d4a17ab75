#pragma once
// The DER encoding of the certificate in a PEM file, read by OpenSSL's own PEM reader so that
// test expectations do not come from the code under test.

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string>

#include "support/scratch.h"

namespace orvane::test {

inline std::string DerOfPemFile(const std::string& path) {
  const std::string text = ReadFile(path);
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (cert == nullptr) return {};
  unsigned char* der = nullptr;
  const int length = i2d_X509(cert, &der);
  std::string out(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
  OPENSSL_free(der);
  X509_free(cert);
  return out;
}

}  // namespace orvane::test
