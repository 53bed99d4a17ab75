// Any text handed to the PEM reader: it must never crash, hang or read outside the text, and
// whatever it adds must be one whole certificate, each at most once.
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/pem_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvane::net::RootPool pool;
  const bool added =
      orvane::net::AppendCertsFromPem(pool, {reinterpret_cast<const char*>(data), size});
  if (added == pool.Empty()) std::abort();
  const auto& certs = pool.Certificates();
  for (size_t i = 0; i < certs.size(); ++i) {
    const auto* start = reinterpret_cast<const unsigned char*>(certs[i].data());
    const unsigned char* cursor = start;
    X509* cert = d2i_X509(nullptr, &cursor, static_cast<long>(certs[i].size()));
    if (cert == nullptr || static_cast<size_t>(cursor - start) != certs[i].size()) std::abort();
    X509_free(cert);
    for (size_t j = 0; j < i; ++j) {
      if (certs[j] == certs[i]) std::abort();
    }
  }
  return 0;
}
