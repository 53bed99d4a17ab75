#pragma once
// Whether a DER block is one X.509 certificate with nothing after it: the host's own
// certificate parser decides (OpenSSL, or CryptoAPI on Windows).

#include <string_view>

namespace orvane::net {

bool IsOneCertificate(std::string_view der);

}  // namespace orvane::net
