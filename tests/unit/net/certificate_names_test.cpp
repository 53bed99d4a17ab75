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
  const std::vector<Case> cases = {
      {{dns, ips, "cn"}, "other.example", "a.example, b.example"},
      {{dns, ips, "cn"}, "127.0.0.1", "10.0.0.1, ::1"},
      {{dns, ips, "cn"}, "fe80::2", "10.0.0.1, ::1"},
      // Without DNS names a DNS host is matched against the common name, so that is listed.
      {{{}, ips, "cn"}, "other.example", "cn"},
      {{{}, ips, ""}, "other.example", "10.0.0.1, ::1"},
      {{{}, {}, ""}, "other.example", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " <- " + c.listed);
    EXPECT_EQ(NameMismatchError(c.names, c.host).Message(),
              "x509: certificate is valid for " + c.listed + ", not " + c.host);
  }
}

TEST(CertificateNames, AnIpHostWithoutIpAddressesToCompare) {
  for (const CertificateNames& names :
       {CertificateNames{{"a.example"}, {}, "cn"}, CertificateNames{{}, {}, "127.0.0.1"}}) {
    EXPECT_EQ(NameMismatchError(names, "127.0.0.1").Message(),
              "x509: cannot validate certificate for 127.0.0.1 because it doesn't contain any IP "
              "SANs");
  }
  EXPECT_EQ(NameMismatchError({}, "::1").Message(),
            "x509: cannot validate certificate for ::1 because it doesn't contain any IP SANs");
}

// A DNS host: among the DNS names, else the common name, whatever IP addresses there are; an
// IP host: among the IP addresses alone. A wildcard stands for one whole leftmost label.
TEST(CertificateNames, WhichHostsACertificateIsValidFor) {
  const CertificateNames full{{"a.example", "*.wild.example"}, {"10.0.0.1", "::1"}, "cn.example"};
  const CertificateNames cnWithIp{{}, {"127.0.0.9"}, "localhost"};
  const CertificateNames cnOnly{{}, {}, "127.0.0.1"};
  const CertificateNames wildCn{{}, {}, "*.wild.example"};
  const struct {
    CertificateNames names;
    std::string host;
    bool valid;
  } cases[] = {
      {full, "a.example", true},
      {full, "A.Example", true},
      {full, "b.example", false},
      {full, "cn.example", false},
      {full, "x.wild.example", true},
      {full, "X.WILD.example", true},
      {full, "wild.example", false},
      {full, ".wild.example", false},
      {full, "y.x.wild.example", false},
      {full, "10.0.0.1", true},
      {full, "::1", true},
      {full, "0:0::1", true},
      {full, "10.0.0.2", false},
      {cnWithIp, "localhost", true},
      {cnWithIp, "LocalHost", true},
      {cnWithIp, "127.0.0.9", true},
      {cnWithIp, "127.0.0.1", false},
      {cnOnly, "127.0.0.1", false},
      {wildCn, "x.wild.example", true},
      {CertificateNames{{"*.example"}, {}, ""}, "x.example", false},
      {CertificateNames{{"x*.example.com"}, {}, ""}, "xy.example.com", false},
      {CertificateNames{{"*"}, {}, ""}, "x", false},
      {CertificateNames{{std::string("a.example\0.evil", 15)}, {}, ""}, "a.example", false},
      {CertificateNames{{}, {}, std::string("a.example\0.evil", 15)}, "a.example", false},
      {CertificateNames{{"10.0.0.1"}, {}, ""}, "10.0.0.1", false},
      {CertificateNames{}, "a.example", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidForHost(c.names, c.host), c.valid) << c.host;
  }
}

}  // namespace
}  // namespace orvane::net
