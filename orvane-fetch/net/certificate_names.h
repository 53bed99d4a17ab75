#pragma once
// Which hosts a certificate is valid for, and the text when it is not valid for the host it
// came from ("x509: certificate is valid for NAMES, not HOST"). Each host's certificate parser
// extracts the names; the rule and the text are made here, so that both read alike.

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

// An IP address host is one of its IP addresses; a DNS host matches one of its DNS names, or
// its common name when it has no DNS names (whatever IP addresses it has). A name whose
// leftmost label is "*" matches any one label there, if two labels or more follow it.
bool IsValidForHost(const CertificateNames& names, const std::string& host);

// The names that `host` was matched against: its IP addresses for an IP host (and when it has
// none, "x509: cannot validate certificate for HOST because it doesn't contain any IP SANs"); for
// a DNS host its DNS names, else its common name, else its IP addresses.
Error NameMismatchError(const CertificateNames& names, const std::string& host);

}  // namespace orvane::net
