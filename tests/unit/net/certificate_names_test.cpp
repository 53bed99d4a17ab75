/*
 * Checks which of a certificate's names the mismatch error lists for a given host.
 */
#include "net/certificate_names.h"

#include <gtest/gtest.h>

namespace orvane::net {
namespace {

TEST(CertificateNames, WhichNamesTheMismatchTextLists) {
  const std::vector<std::string> dns = {"a.example", "b.example"};
  const std::vector<std::string> ips = {"10.0.0.1", "::1"};
  struct Case {
    CertificateNames names;
    std::string host;
    std::string listed;
  };
  // An IP host gets the IP addresses and any other host the DNS names. If that list is empty the
  // other one is used, and the common name appears only when both are empty.
  const std::vector<Case> cases = {
      {{dns, ips, "cn"}, "other.example", "a.example, b.example"},
      {{dns, ips, "cn"}, "127.0.0.1", "10.0.0.1, ::1"},
      {{dns, ips, "cn"}, "fe80::2", "10.0.0.1, ::1"},
      {{{}, ips, "cn"}, "other.example", "10.0.0.1, ::1"},
      {{dns, {}, "cn"}, "127.0.0.1", "a.example, b.example"},
      {{{}, {}, "cn"}, "127.0.0.1", "cn"},
      {{{}, {}, ""}, "other.example", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " <- " + c.listed);
    EXPECT_EQ(NameMismatchError(c.names, c.host).Message(),
              "x509: certificate is valid for " + c.listed + ", not " + c.host);
  }
}

}  // namespace
}  // namespace orvane::net
