#pragma once
// The release configuration: its request URL and GetReleaseConf.

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json_value.h"

namespace orvane {

// "https://" + hostname + "/downloads?api=true&latest_releases=true", the host unchanged.
std::string ReleaseConfUrl(std::string_view hostname);

// GETs `confEndpoint`, reads the whole body and decodes its first JSON value, which must be an
// object (null gives an empty one). With `verbose`, first prints the request line.
Result<json::Object> GetReleaseConf(const std::string& confEndpoint, bool verbose);

}  // namespace orvane
