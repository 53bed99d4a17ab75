#pragma once
// The TLS settings a client is built with. Only the trusted roots are configurable; no pool
// means "the system's roots".

#include <memory>
#include <string>
#include <vector>

namespace orvane::net {

// Trusted root certificates as DER encodings, in the order added, each at most once.
class RootPool {
 public:
  // Adds a certificate; false (and nothing added) when an equal encoding is already there.
  bool Add(std::string der) {
    for (const std::string& have : der_) {
      if (have == der) return false;
    }
    der_.push_back(std::move(der));
    return true;
  }
  const std::vector<std::string>& Certificates() const { return der_; }
  bool Empty() const { return der_.empty(); }

 private:
  std::vector<std::string> der_;
};

struct TlsClientConfig {
  // Exactly these roots are trusted (the system store plays no part), even when the pool is
  // empty; nullptr: the system's roots.
  std::shared_ptr<const RootPool> rootCAs;
};

}  // namespace orvane::net
