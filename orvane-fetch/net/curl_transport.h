#pragma once
// One HTTP exchange over libcurl: the request head exactly as given, the answer's head, then
// the body in pieces through a small bounded buffer. Connections are kept per transport.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/stream.h"
#include "net/response.h"
#include "net/trust_store.h"
#include "net/url.h"

namespace orvane::net {

struct TransportSettings {
  // Limits of the default client: name resolution, connection set-up, TLS handshake, keep-alive.
  bool timeLimits = false;
  // The roots to trust; nullptr: the system's.
  std::shared_ptr<X509_STORE> roots;
};

struct ExchangeRequest {
  Url url;
  std::optional<Url> proxy;
  std::string target;                     // the request line's target
  std::vector<std::string> headers;       // "Name: value", in order, after the request line
  std::vector<std::string> proxyHeaders;  // for a CONNECT, after its Host line
};

struct ExchangeHead {
  int statusCode = 0;
  HeaderFields header;
  std::unique_ptr<Reader> body;  // ends where the answer ends; keeps the transport alive
};

class Transport : public std::enable_shared_from_this<Transport> {
 public:
  static std::shared_ptr<Transport> Create(TransportSettings settings);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Sends the request and waits for the answer's head. The error is the cause only: the
  // caller wraps it into its request error.
  Result<ExchangeHead> Exchange(const ExchangeRequest& request);

  // Runs libcurl once; waits at most timeoutMs for activity. Used by the body readers.
  void Pump(int timeoutMs);

  const TransportSettings& settings() const { return settings_; }
  void* multi() const { return multi_; }

 private:
  explicit Transport(TransportSettings settings);
  TransportSettings settings_;
  void* multi_ = nullptr;
};

}  // namespace orvane::net
