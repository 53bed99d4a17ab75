#pragma once
// URLs as the HTTP client sees them: parsing with the request errors of the "parse" operation,
// reference resolution (RFC 3986) for redirects, and the pieces a request is built from.

#include <string>
#include <string_view>

#include "base/error.h"

namespace orvane::net {

struct Url {
  std::string scheme;  // lower-cased
  bool hasUser = false;
  std::string user;  // decoded
  bool hasPassword = false;
  std::string password;     // decoded
  std::string rawUserInfo;  // as written, without the "@"
  std::string host;         // as written, with brackets for IPv6 and with ":port" when given
  std::string path;         // escaped form, as written where that is valid
  bool hasQuery = false;    // "?" present, even with an empty query
  std::string query;        // as written
  std::string fragment;
  std::string opaque;  // "scheme:rest" without "//"

  // Host without port and without IPv6 brackets.
  std::string Hostname() const;
  // The port as written; empty when none.
  std::string Port() const;
  // Path ("/" when empty) plus "?" and the query when present, the query as written but for
  // its spaces, which are escaped.
  std::string RequestUri() const;
  // The whole URL; without user information and fragment when `forReferer`.
  std::string String(bool forReferer = false) const;
};

// Parses a URL; on failure a request error of the operation "parse" for `text`.
Result<Url> ParseUrl(std::string_view text);

// The port a connection to `url` goes to: the one written, else the scheme's (443 for https,
// else 80).
std::string EffectivePort(const Url& url);
// "host:port" for connecting: the effective port, and brackets around an IPv6 host.
std::string HostPort(const Url& url);

// Resolves `ref` against `base` as RFC 3986 section 5.2 does.
Url ResolveReference(const Url& base, const Url& ref);

// True for "localhost" and for loopback IP addresses (host without port or brackets).
bool IsLoopbackHost(std::string_view hostname);
// True when the host (without port or brackets) is an IPv4 or IPv6 address literal.
bool IsIpLiteral(std::string_view hostname);
// The address of an IPv4 or IPv6 literal as its 4 or 16 bytes; empty for anything else.
std::string IpBytes(std::string_view hostname);

// `text` with each byte above 0x7f percent-escaped.
std::string EscapeNonAscii(std::string_view text);

}  // namespace orvane::net
