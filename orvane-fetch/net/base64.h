#pragma once
// Standard base64 (RFC 4648, with padding): the encoder of the Basic credentials and the
// decoder of PEM bodies.

#include <optional>
#include <string>
#include <string_view>

namespace orvane::net {

std::string EncodeBase64(std::string_view data);

// The bytes of padded standard base64, skipping the spaces, tabs, carriage returns and line
// feeds between the digits (as a PEM body has them); none when `text` is not that. It stops at
// the first character that cannot belong, so a damaged text costs no more than its sound
// prefix. The bits that padding leaves over are not required to be zero.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace orvane::net
