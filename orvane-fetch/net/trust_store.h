#pragma once
// OpenSSL trust stores for the two clients: the system's roots, loaded once per process from
// SSL_CERT_FILE / SSL_CERT_DIR (or their Debian defaults), and a store of exactly a root pool.

#include <openssl/x509.h>

#include <cstddef>
#include <memory>

#include "net/tls_config.h"

namespace orvane::net {

struct X509StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using X509StorePtr = std::unique_ptr<X509_STORE, X509StoreFree>;

struct SystemRoots {
  X509_STORE* store = nullptr;  // lives for the process
  size_t count = 0;             // 0: nothing to verify a server against
};

// Loaded at the first call.
const SystemRoots& GetSystemRoots();

// A new store holding exactly the certificates of `pool` (none when it is empty).
X509StorePtr StoreFromPool(const RootPool& pool);

}  // namespace orvane::net
