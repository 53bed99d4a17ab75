#pragma once
// The default client's proxy: HTTP_PROXY (else http_proxy) for http and https alike, with the
// exceptions of NO_PROXY (else no_proxy); loopback hosts always go direct.

#include <optional>
#include <string>

#include "base/error.h"
#include "net/url.h"

namespace orvane::net {

class ProxyConfig {
 public:
  ProxyConfig(std::string setting, std::string exceptions)
      : setting_(std::move(setting)), exceptions_(std::move(exceptions)) {}

  // Read from the environment at the first call and kept for the rest of the process.
  static const ProxyConfig& FromEnvironment();

  // The proxy for a request to `url`; no value: direct. Fails with "invalid proxy address ..."
  // when the setting cannot be parsed at all.
  Result<std::optional<Url>> For(const Url& url) const;

 private:
  bool Bypass(const Url& url) const;

  std::string setting_;
  std::string exceptions_;
};

}  // namespace orvane::net
