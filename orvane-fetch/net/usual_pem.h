#pragma once
// The certificate blocks of a PEM text in the form that certificate tools write, decoded
// without OpenSSL's PEM reader, which takes several times as long for a system store.

#include <string>
#include <string_view>
#include <vector>

namespace orvane::net {

// A text of nothing but blocks of "-----BEGIN CERTIFICATE-----", lines of 64 base64 digits
// with a shorter or padded last one, and "-----END CERTIFICATE-----", every line ending in a
// line feed: appends the decoded blocks in order and returns true. OpenSSL's reader decodes
// such a text to exactly these blocks. False for any other text, which is left to that reader.
bool DecodeUsualPem(std::string_view text, std::vector<std::string>& blocks);

}  // namespace orvane::net
