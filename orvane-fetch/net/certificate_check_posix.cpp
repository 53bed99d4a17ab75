#include "net/certificate_check.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>

namespace orvane::net {
namespace {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};

}  // namespace

bool IsOneCertificate(std::string_view der) {
  if (der.empty() || der.size() > static_cast<size_t>(LONG_MAX)) return false;
  // Parse failures must not stay on the thread's OpenSSL error queue, where a later TLS
  // failure report would find them.
  ERR_set_mark();
  const auto* start = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* cursor = start;
  std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  ERR_pop_to_mark();
  return cert && static_cast<size_t>(cursor - start) == der.size();
}

}  // namespace orvane::net
