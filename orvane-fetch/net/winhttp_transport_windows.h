#pragma once
// The WinHTTP transport's one setting for tests.

namespace orvane::net {

// Transports made from now on keep tunnels as they do on Windows, whose WinHTTP keeps
// connections per session, also under wine, whose WinHTTP would hand a kept tunnel to a request
// for another server: for test runs whose tunnels all lead to one server.
void ClaimPerSessionWinHttpPools();

}  // namespace orvane::net
