#pragma once
// DoGet: one HTTP GET with the process-wide default client; when the system has no root
// certificates to verify the server against, one more GET with the fallback roots.

#include <memory>
#include <string>

#include "base/error.h"
#include "net/response.h"

namespace orvane::net {

// On success the caller owns the response and reads its body in pieces; every final response,
// whatever its status, is a success. On failure there is no response.
Result<std::unique_ptr<Response>> DoGet(const std::string& requestUrl);

}  // namespace orvane::net
