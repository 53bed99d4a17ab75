#pragma once
// The release configuration: its request URL and GetReleaseConf.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json_value.h"

namespace orvane {

// "https://" + hostname + "/downloads?api=true&latest_releases=true", the host unchanged.
std::string ReleaseConfUrl(std::string_view hostname);

// The most of a release configuration's body, after gzip decoding, that is held: a real one is
// well under 1 MiB, while a small gzip body can inflate to many GiB.
inline constexpr size_t kReleaseConfBodyLimit = size_t{256} << 20;

// GETs `confEndpoint`, reads the whole body and decodes its first JSON value, which must be an
// object (null gives an empty one). With `verbose`, first prints the request line. A body past
// kReleaseConfBodyLimit fails: "the release configuration is larger than 256 MiB".
Result<json::Object> GetReleaseConf(const std::string& confEndpoint, bool verbose);

}  // namespace orvane
