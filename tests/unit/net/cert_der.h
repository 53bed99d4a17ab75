#pragma once
// Certificates for the PEM and trust-store tests: the DER encoding of the certificate in a PEM
// file, read by OpenSSL's own PEM reader so that test expectations do not come from the code
// under test, and PEM texts made of DER bytes.

#include <openssl/evp.h>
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

// The sizes of the header and of the whole of the DER element at `at`.
inline size_t HeaderSize(const std::string& der, size_t at) {
  const auto length = static_cast<unsigned char>(der[at + 1]);
  return length < 0x80 ? 2 : 2 + (length & 0x7f);
}
inline size_t ElementSize(const std::string& der, size_t at) {
  const size_t header = HeaderSize(der, at);
  size_t length = static_cast<unsigned char>(der[at + 1]);
  if (length >= 0x80) {
    length = 0;
    for (size_t i = at + 2; i < at + header; ++i)
      length = length << 8 | static_cast<unsigned char>(der[i]);
  }
  return header + length;
}

inline std::string Base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(length));
  return out;
}

// Base64 cut into lines of 64, each ended by `eol`.
inline std::string Body(const std::string& bytes, const std::string& eol = "\n") {
  const std::string digits = Base64(bytes);
  std::string out;
  for (size_t at = 0; at < digits.size(); at += 64) out += digits.substr(at, 64) + eol;
  return out;
}

inline std::string Block(const std::string& label, const std::string& bytes,
                         const std::string& eol = "\n") {
  return "-----BEGIN " + label + "-----" + eol + Body(bytes, eol) + "-----END " + label + "-----" +
         eol;
}

// The test CAs are made afresh each run, so their sizes vary; this makes a self-signed
// certificate whose DER size is not a multiple of three, trying longer names until one is.
inline std::string PaddedCertificateDer() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  std::string der;
  for (std::string name = "p"; key != nullptr && der.empty() && name.size() < 16; name += "p") {
    X509* cert = X509_new();
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, subject);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    unsigned char* bytes = nullptr;
    const int length = X509_sign(cert, key, EVP_sha256()) > 0 ? i2d_X509(cert, &bytes) : -1;
    if (length > 0 && length % 3 != 0) der.assign(reinterpret_cast<char*>(bytes), length);
    OPENSSL_free(bytes);
    X509_free(cert);
  }
  EVP_PKEY_free(key);
  return der;
}

}  // namespace orvane::test
