#pragma once
// The TLS configuration for the one retry of a request made where the system has no root
// certificates: its trusted roots are read from a fixed certificate file on every call.

#include "base/error.h"
#include "net/tls_config.h"

namespace orvane::net {

// The fixed fallback certificate file.
inline constexpr const char* kFallbackCertFile =
    "/etc/ssl/certs/UTN_USERFirst_Hardware_Root_CA.pem";

// A new configuration whose root pool holds exactly the certificates of the fallback file (it
// may be empty when the file holds none). Fails with "Could not find any fallback root
// certificates" when the file cannot be read. Prints nothing.
Result<TlsClientConfig> GetFallbackTLSConfig();

}  // namespace orvane::net
