#pragma once
// Parts of DER certificates and names found by walking their encoding, without parsing them:
// parsing every root of a system store, its key above all, costs more than a whole request.

#include <optional>
#include <string>
#include <string_view>

namespace orvane::net {

// The encoding of a certificate's subject name, within `certificateDer`. Nothing for an
// encoding this walk does not follow (indefinite lengths, for one): OpenSSL's parser decides.
std::optional<std::string_view> SubjectField(std::string_view certificateDer);

// The attribute types of a DER name, each RDN's sorted, RDN after RDN. The canonical forms that
// OpenSSL compares names by keep them, so two names of different shapes never match. Nothing
// for an encoding this walk does not follow.
std::optional<std::string> NameShape(std::string_view nameDer);

}  // namespace orvane::net
