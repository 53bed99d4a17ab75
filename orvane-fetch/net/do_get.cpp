/*
 * Asks the default client first and turns to a fallback client, built for this call alone, only
 * when the first error's cause is of the kNoSystemRoots kind.
 */
#include "net/do_get.h"

#include "net/fallback_roots.h"
#include "net/http_client.h"

namespace orvane::net {

Result<std::unique_ptr<Response>> DoGet(const std::string& requestUrl,
                                        std::chrono::milliseconds bodyStallLimit) {
  Result<std::unique_ptr<Response>> first = HttpClient::Default().Get(requestUrl, bodyStallLimit);
  if (!first.error) return first;
  // The missing-roots error arrives wrapped in a request error, so the kind is read from its
  // cause.
  const Error* cause = first.error.IsRequest() ? first.error.Cause() : nullptr;
  if (cause == nullptr || cause->kind() != Error::Kind::kNoSystemRoots) {
    return {nullptr, first.error};
  }
  Result<TlsClientConfig> tlsConf = GetFallbackTLSConfig();
  if (tlsConf.error) return {nullptr, tlsConf.error};
  // The fallback client's pool lives on in the transport that each response holds.
  HttpClient fallback(tlsConf.value);
  return fallback.Get(requestUrl, bodyStallLimit);
}

}  // namespace orvane::net
