#pragma once
// A response body that stops moving: when a request names a stall limit, a read of its body
// that waits that long without receiving a byte fails, and the connection is dropped. A slow
// body that keeps moving is never cut off.

#include <chrono>

#include "base/error.h"

namespace orvane::net {

// No limit: a read waits as long as the connection stays open.
inline constexpr std::chrono::milliseconds kNoStallLimit{0};

// "no data arrived for 60 s" (whole seconds), "no data arrived for 250 ms" otherwise.
Error BodyStallError(std::chrono::milliseconds limit);

}  // namespace orvane::net
