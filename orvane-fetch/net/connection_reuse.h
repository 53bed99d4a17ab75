#pragma once
// Which earlier connection a request may reuse, for a transport that keeps connections per
// session of its own (WinHTTP): the pool a request's connection belongs to, and whether it is
// kept at all.

#include <string>

#include "net/transport.h"

namespace orvane::net {

// One pool for every direct request (the transport keeps those apart by server itself); through
// a proxy one per proxy (the whole proxy URL), scheme and server, so that a tunnel only ever
// carries requests for the server it leads to.
std::string ConnectionPoolKey(const ExchangeRequest& request);

// How far the transport's own keeping of connections reaches.
enum class PoolScope {
  kPerSession,   // each pool its own (Windows' WinHTTP: one session per pool)
  kByProxyOnly,  // one for the whole process, taken by the proxy alone (wine's WinHTTP)
};

// Whether the connection of `request` may be kept for a later request. Where connections are
// pooled by the proxy alone, a kept tunnel would be handed to a request for any other server,
// so only connections that are no tunnels are kept there.
bool MayKeepConnection(const ExchangeRequest& request, PoolScope scope);

}  // namespace orvane::net
