#pragma once
// The transport over libcurl: the request head exactly as given (libcurl's own fields removed),
// the answer's head, then the body in pieces through a small bounded buffer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/stream.h"
#include "net/transport.h"
#include "net/trust_store.h"

namespace orvane::net {

// The libcurl side: the roots as an OpenSSL store (nullptr: the system's).
struct CurlSettings {
  bool timeLimits = false;
  std::shared_ptr<X509_STORE> roots;
};

class CurlTransport final : public Transport, public std::enable_shared_from_this<CurlTransport> {
 public:
  static std::shared_ptr<CurlTransport> Create(CurlSettings settings);
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  Result<ExchangeHead> Exchange(const ExchangeRequest& request) override;

  // Runs libcurl once; waits at most timeoutMs for activity. Used by the body readers.
  void Pump(int timeoutMs);

  const CurlSettings& settings() const { return settings_; }
  void* multi() const { return multi_; }

 private:
  explicit CurlTransport(CurlSettings settings);
  CurlSettings settings_;
  void* multi_ = nullptr;
};

}  // namespace orvane::net
