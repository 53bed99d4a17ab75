/*
 * Builds the host-mismatch error by choosing which kind of certificate name to list and joining
 * the chosen names with commas.
 */
#include "net/certificate_names.h"

#include "net/url.h"

namespace orvane::net {

Error NameMismatchError(const CertificateNames& names, const std::string& host) {
  const bool ipHost = IsIpLiteral(host);
  std::vector<std::string> listed;
  if (ipHost && !names.ips.empty()) {
    listed = names.ips;
  } else if (!ipHost && !names.dns.empty()) {
    listed = names.dns;
  } else {
    // An IP host gets here only when ips is empty, so it is shown the DNS names.
    listed = names.dns;
    listed.insert(listed.end(), names.ips.begin(), names.ips.end());
  }
  if (listed.empty() && !names.commonName.empty()) listed.push_back(names.commonName);
  std::string text;
  for (const std::string& name : listed) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return Error::Text("x509: certificate is valid for " + text + ", not " + host);
}

}  // namespace orvane::net
