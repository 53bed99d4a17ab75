#pragma once
// The text of a certificate that does not name the host it came from: "x509: certificate is
// valid for NAMES, not HOST". Each host's certificate parser extracts the names; the choice
// of which to list is made here, so that both read alike.

#include <string>
#include <vector>

#include "base/error.h"

namespace orvane::net {

// What a certificate says it is valid for.
struct CertificateNames {
  std::vector<std::string> dns;  // DNS names of its alternative names, in order
  std::vector<std::string> ips;  // IP addresses of its alternative names, as text
  std::string commonName;        // of its subject; empty when it has none
};

// Its DNS names for a DNS host, its IP addresses for an IP host, else both; its common name
// when that leaves none.
Error NameMismatchError(const CertificateNames& names, const std::string& host);

}  // namespace orvane::net
