#pragma once
// OpenSSL trust stores for the two clients: the system's roots, every certificate of
// SSL_CERT_FILE and of each folder of SSL_CERT_DIR (or their Debian defaults) whatever the file
// names, and a store of exactly a root pool.

#include <openssl/x509.h>

#include <memory>

#include "net/tls_config.h"

namespace orvane::net {

struct X509StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using X509StorePtr = std::unique_ptr<X509_STORE, X509StoreFree>;

struct SystemRoots {
  X509_STORE* store = nullptr;  // lives for the process
  bool empty = true;            // not one certificate could be loaded: nothing to verify against
};

// Read at the first call, the certificates' subjects only: the store parses a certificate,
// and takes it, when a chain first asks for its subject, since parsing every root up front
// costs more than a whole request.
const SystemRoots& GetSystemRoots();

// A new store holding exactly the certificates of `pool` (none when it is empty).
X509StorePtr StoreFromPool(const RootPool& pool);

}  // namespace orvane::net
