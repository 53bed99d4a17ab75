#include "net/certificate_der.h"

#include <algorithm>
#include <vector>

namespace orvane::net {
namespace {

constexpr unsigned char kInteger = 0x02;
constexpr unsigned char kObject = 0x06;
constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kSet = 0x31;
constexpr unsigned char kVersion = 0xa0;  // [0], explicit

// One DER element at the front of `in`, which then starts after it.
struct DerElement {
  unsigned char tag = 0;
  std::string_view contents;
  std::string_view whole;
};

// Definite lengths and one-byte tags only.
bool TakeElement(std::string_view& in, DerElement& out) {
  constexpr unsigned char kLongTag = 0x1f;
  if (in.size() < 2 || (static_cast<unsigned char>(in[0]) & kLongTag) == kLongTag) return false;
  size_t header = 2;
  size_t length = static_cast<unsigned char>(in[1]);
  if (length >= 0x80) {
    const size_t octets = length - 0x80;
    if (octets == 0 || octets > 4 || in.size() < header + octets) return false;
    length = 0;
    for (size_t i = 0; i < octets; ++i) {
      length = (length << 8) | static_cast<unsigned char>(in[header + i]);
    }
    header += octets;
  }
  if (in.size() - header < length) return false;
  out.tag = static_cast<unsigned char>(in[0]);
  out.contents = in.substr(header, length);
  out.whole = in.substr(0, header + length);
  in.remove_prefix(header + length);
  return true;
}

}  // namespace

// Certificate ::= SEQUENCE { tbsCertificate SEQUENCE { [0] version OPTIONAL, serialNumber
// INTEGER, signature, issuer, validity, subject, ... }, ... }
std::optional<std::string_view> SubjectField(std::string_view certificateDer) {
  DerElement element;
  if (!TakeElement(certificateDer, element) || element.tag != kSequence) return std::nullopt;
  std::string_view certificate = element.contents;
  if (!TakeElement(certificate, element) || element.tag != kSequence) return std::nullopt;
  std::string_view fields = element.contents;
  if (!TakeElement(fields, element)) return std::nullopt;
  if (element.tag == kVersion && !TakeElement(fields, element)) return std::nullopt;
  if (element.tag != kInteger) return std::nullopt;
  for (int i = 0; i < 4; ++i) {  // signature, issuer, validity, subject
    if (!TakeElement(fields, element) || element.tag != kSequence) return std::nullopt;
  }
  return element.whole;
}

// Name ::= SEQUENCE OF SET OF SEQUENCE { type OBJECT IDENTIFIER, value ANY }
std::optional<std::string> NameShape(std::string_view nameDer) {
  DerElement name;
  if (!TakeElement(nameDer, name) || name.tag != kSequence || !nameDer.empty()) {
    return std::nullopt;
  }
  std::string shape;
  std::vector<std::string_view> types;
  for (std::string_view rdns = name.contents; !rdns.empty();) {
    DerElement rdn;
    if (!TakeElement(rdns, rdn) || rdn.tag != kSet) return std::nullopt;
    types.clear();
    for (std::string_view pairs = rdn.contents; !pairs.empty();) {
      DerElement pair;
      DerElement type;
      DerElement value;
      if (!TakeElement(pairs, pair) || pair.tag != kSequence) return std::nullopt;
      std::string_view fields = pair.contents;
      if (!TakeElement(fields, type) || type.tag != kObject || !TakeElement(fields, value) ||
          !fields.empty()) {
        return std::nullopt;
      }
      types.push_back(type.whole);
    }
    // The order within an RDN is not kept: canonical forms sort it.
    std::sort(types.begin(), types.end());
    for (std::string_view type : types) shape += type;
    shape += '\0';  // ends the RDN: no identifier's encoding starts with it
  }
  return shape;
}

}  // namespace orvane::net
