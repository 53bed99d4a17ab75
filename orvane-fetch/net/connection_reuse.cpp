#include "net/connection_reuse.h"

namespace orvane::net {

std::string ConnectionPoolKey(const ExchangeRequest& request) {
  if (!request.proxy) return "";
  return request.proxy->String() + " " + request.url.scheme + "://" + HostPort(request.url);
}

bool MayKeepConnection(const ExchangeRequest& request, PoolScope scope) {
  const bool tunnel = request.proxy && request.url.scheme == "https";
  return !tunnel || scope == PoolScope::kPerSession;
}

}  // namespace orvane::net
