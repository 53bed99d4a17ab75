#pragma once
// One HTTP exchange on the host's transport (libcurl, or WinHTTP on Windows): the request head
// as given, the response header, then the body in pieces. Connections are kept per transport.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/stream.h"
#include "net/body_stall.h"
#include "net/response.h"
#include "net/tls_config.h"
#include "net/url.h"

namespace orvane::net {

struct TransportSettings {
  // Limits of the default client: name resolution, connection set-up, TLS handshake, keep-alive.
  bool timeLimits = false;
  // Exactly these roots are trusted; nullptr: the system's.
  std::shared_ptr<const RootPool> roots;
};

struct ExchangeRequest {
  Url url;
  std::optional<Url> proxy;
  std::string target;                     // the request line's target
  std::vector<std::string> headers;       // "Name: value", in order, after the request line
  std::vector<std::string> proxyHeaders;  // for a CONNECT, after its Host line
  // A body read that receives no byte for this long fails (net/body_stall.h).
  std::chrono::milliseconds bodyStallLimit = kNoStallLimit;
};

struct ExchangeHead {
  int statusCode = 0;
  HeaderFields header;
  std::unique_ptr<Reader> body;  // ends where the answer ends; keeps the transport alive
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends the request and waits for the response header. The error is the cause only: the
  // caller wraps it into its request error.
  virtual Result<ExchangeHead> Exchange(const ExchangeRequest& request) = 0;
};

std::shared_ptr<Transport> NewTransport(TransportSettings settings);

}  // namespace orvane::net
