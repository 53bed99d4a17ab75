#include "net/body_stall.h"

#include <string>

namespace orvane::net {

Error BodyStallError(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  const std::string span =
      ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  return Error::Text("no data arrived for " + span);
}

}  // namespace orvane::net
