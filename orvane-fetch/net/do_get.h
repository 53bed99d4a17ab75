#pragma once
// DoGet: one HTTP GET with the process-wide default client; when the system has no root
// certificates to verify the server against, one more GET with the fallback roots.

#include <chrono>
#include <memory>
#include <string>

#include "base/error.h"
#include "net/body_stall.h"
#include "net/response.h"

namespace orvane::net {

// On success the caller owns the response and reads its body in pieces; every final response,
// whatever its status, is a success. On failure there is no response. A read of the body that
// receives nothing for `bodyStallLimit` fails (net/body_stall.h), with either client.
Result<std::unique_ptr<Response>> DoGet(const std::string& requestUrl,
                                        std::chrono::milliseconds bodyStallLimit = kNoStallLimit);

}  // namespace orvane::net
