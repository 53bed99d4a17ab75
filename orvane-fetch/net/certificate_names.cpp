#include "net/certificate_names.h"

#include <algorithm>
#include <string_view>

#include "base/ascii_case.h"
#include "net/url.h"

namespace orvane::net {
namespace {

bool DnsNameMatches(std::string_view pattern, std::string_view host) {
  if (pattern.empty() || pattern.find('\0') != std::string_view::npos) return false;
  if (pattern.starts_with("*.")) {
    const std::string_view rest = pattern.substr(1);  // ".b.c"
    const size_t dot = host.find('.');
    if (rest.find('.', 1) != std::string_view::npos && dot != std::string_view::npos && dot > 0) {
      return EqualsIgnoringAsciiCase(rest, host.substr(dot));
    }
  }
  return EqualsIgnoringAsciiCase(pattern, host);
}

}  // namespace

bool IsValidForHost(const CertificateNames& names, const std::string& host) {
  const std::string address = IpBytes(host);
  if (!address.empty()) {
    return std::any_of(names.ips.begin(), names.ips.end(),
                       [&](const std::string& ip) { return IpBytes(ip) == address; });
  }
  if (names.dns.empty()) return DnsNameMatches(names.commonName, host);
  return std::any_of(names.dns.begin(), names.dns.end(),
                     [&](const std::string& dns) { return DnsNameMatches(dns, host); });
}

Error NameMismatchError(const CertificateNames& names, const std::string& host) {
  std::vector<std::string> listed;
  if (IsIpLiteral(host)) {
    if (names.ips.empty()) {
      return Error::Text("x509: cannot validate certificate for " + host +
                         " because it doesn't contain any IP SANs");
    }
    listed = names.ips;
  } else if (!names.dns.empty()) {
    listed = names.dns;
  } else if (!names.commonName.empty()) {
    listed.push_back(names.commonName);
  } else {
    listed = names.ips;
  }
  std::string text;
  for (const std::string& name : listed) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return Error::Text("x509: certificate is valid for " + text + ", not " + host);
}

}  // namespace orvane::net
