// The walks through DER certificates and names agree with OpenSSL's parser where they answer,
// and leave to it what they do not follow.
#include "net/certificate_der.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "support/fixtures.h"
#include "unit/net/cert_der.h"

namespace orvane::net {
namespace {

using test::DerOfPemFile;
using test::HeaderSize;
using test::PaddedCertificateDer;
using test::TestCerts;

struct NameFree {
  void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};
using NamePtr = std::unique_ptr<X509_NAME, NameFree>;

std::string DerOf(const X509_NAME* name) {
  const unsigned char* der = nullptr;
  size_t length = 0;
  X509_NAME_get0_der(name, &der, &length);
  return std::string(reinterpret_cast<const char*>(der), length);
}

struct NameEntry {
  const char* type;
  const char* value;
  int kind = MBSTRING_ASC;
  bool joinsPrevious = false;  // in the RDN of the entry before, not one of its own
};

NamePtr Name(std::initializer_list<NameEntry> entries) {
  NamePtr name(X509_NAME_new());
  for (const NameEntry& entry : entries) {
    X509_NAME_add_entry_by_txt(name.get(), entry.type, entry.kind,
                               reinterpret_cast<const unsigned char*>(entry.value), -1, -1,
                               entry.joinsPrevious ? -1 : 0);
  }
  return name;
}

TEST(CertificateDer, SubjectFieldIsTheSubjectsEncoding) {
  // Version 3 certificates, and one of version 1, which has no version field.
  for (const std::string& der :
       {DerOfPemFile(TestCerts::Get().ca), DerOfPemFile(TestCerts::Get().Cert("server")),
        PaddedCertificateDer()}) {
    ASSERT_FALSE(der.empty());
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    X509* cert = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
    ASSERT_NE(cert, nullptr);
    const std::optional<std::string_view> field = SubjectField(der);
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(std::string(*field), DerOf(X509_get_subject_name(cert)));
    X509_free(cert);
  }
}

TEST(CertificateDer, LeavesOtherEncodingsToOpenSsl) {
  const std::string der = DerOfPemFile(TestCerts::Get().ca);
  const std::string indefinite =
      std::string("\x30\x80", 2) + der.substr(HeaderSize(der, 0)) + std::string(2, '\0');
  std::string longTag = der;
  longTag[HeaderSize(der, 0)] = '\x3f';
  for (const std::string& bytes :
       {std::string(), std::string("\x30", 1), der.substr(0, der.size() / 2), indefinite, longTag,
        std::string("hello, world")}) {
    EXPECT_FALSE(SubjectField(bytes).has_value()) << bytes.size();
  }
}

TEST(CertificateDer, NamesThatMatchHaveOneShape) {
  // Equal once canonical: case, blanks and string types do not count.
  const NamePtr printable = Name({{"C", "DE"}, {"CN", "Test CA"}});
  const NamePtr utf8 =
      Name({{"C", "de", V_ASN1_UTF8STRING}, {"CN", "  test   ca ", V_ASN1_UTF8STRING}});
  ASSERT_EQ(X509_NAME_cmp(printable.get(), utf8.get()), 0);
  EXPECT_EQ(NameShape(DerOf(printable.get())), NameShape(DerOf(utf8.get())));
  ASSERT_TRUE(NameShape(DerOf(printable.get())).has_value());

  // Other types, their order, or how they group into RDNs: other shapes.
  const NamePtr otherType = Name({{"C", "DE"}, {"O", "Test CA"}});
  const NamePtr otherOrder = Name({{"CN", "Test CA"}, {"C", "DE"}});
  const NamePtr oneRdn = Name({{"C", "DE"}, {"CN", "Test CA", MBSTRING_ASC, true}});
  const NamePtr empty = Name({});
  for (const NamePtr* other : {&otherType, &otherOrder, &oneRdn, &empty}) {
    EXPECT_NE(X509_NAME_cmp(printable.get(), other->get()), 0);
    EXPECT_NE(NameShape(DerOf(printable.get())), NameShape(DerOf(other->get())));
  }
  // Within one RDN the order does not count.
  const NamePtr oneRdnTurned = Name({{"CN", "Test CA"}, {"C", "DE", MBSTRING_ASC, true}});
  ASSERT_EQ(X509_NAME_cmp(oneRdn.get(), oneRdnTurned.get()), 0);
  EXPECT_EQ(NameShape(DerOf(oneRdn.get())), NameShape(DerOf(oneRdnTurned.get())));
  EXPECT_EQ(NameShape(DerOf(empty.get())), std::string());

  EXPECT_FALSE(NameShape("").has_value());
  EXPECT_FALSE(NameShape(DerOf(printable.get()) + "x").has_value());
}

}  // namespace
}  // namespace orvane::net
