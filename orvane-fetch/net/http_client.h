#pragma once
// The HTTP client: request building, our own redirect loop, the proxy decision and gzip
// decoding on top of one transport per client (libcurl or WinHTTP, each with its own connection
// pool).

#include <chrono>
#include <memory>
#include <string>

#include "base/error.h"
#include "net/body_stall.h"
#include "net/response.h"
#include "net/tls_config.h"

namespace orvane::net {

class Transport;

class HttpClient {
 public:
  // The process-wide client: system roots, proxy from the environment, time limits.
  static HttpClient& Default();
  // A client trusting exactly the configuration's roots: no proxy, no time limits, own pool.
  explicit HttpClient(const TlsClientConfig& config);

  // Every final response, whatever its status, is a success. `bodyStallLimit` holds for the
  // bodies of this request's answers (net/body_stall.h).
  Result<std::unique_ptr<Response>> Get(const std::string& requestUrl,
                                        std::chrono::milliseconds bodyStallLimit = kNoStallLimit);

 private:
  HttpClient(bool useProxy, std::shared_ptr<Transport> transport);
  bool useProxy_ = false;
  std::shared_ptr<Transport> transport_;
};

// The product token sent as User-Agent.
const char* UserAgent();

}  // namespace orvane::net
