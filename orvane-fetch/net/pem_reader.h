#pragma once
// Reads the certificates of a PEM text into a root pool: "CERTIFICATE" blocks only, without
// header lines, whose base64 body is exactly one DER certificate. Anything else is passed over
// silently, so one damaged block never hides the sound ones after it.

#include <string_view>

#include "net/tls_config.h"

namespace orvane::net {

// Adds the certificates in file order, each encoding once; true when at least one was added.
bool AppendCertsFromPem(RootPool& pool, std::string_view pemText);

}  // namespace orvane::net
