#include "release/release_config.h"

#include <array>

#include "base/json_reader.h"
#include "base/output.h"
#include "base/url_text.h"
#include "net/do_get.h"

namespace orvane {
namespace {

Error TooLarge() {
  return Error::Text("the release configuration is larger than " +
                     std::to_string(kReleaseConfBodyLimit >> 20) + " MiB");
}

}  // namespace

std::string ReleaseConfUrl(std::string_view hostname) {
  std::string uri = "https://";
  uri += hostname;
  uri += "/downloads?api=true&latest_releases=true";
  return uri;
}

Result<json::Object> GetReleaseConf(const std::string& confEndpoint, bool verbose) {
  if (verbose) {
    PrintLine("Getting release configuration from " + RedactUrlPassword(confEndpoint) + ".");
  }
  Result<std::unique_ptr<net::Response>> resp = net::DoGet(confEndpoint);
  if (resp.error) return {{}, resp.error};

  std::string confData;
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ReadResult piece = resp.value->Read(buffer.data(), buffer.size());
    if (piece.count > kReleaseConfBodyLimit - confData.size()) return {{}, TooLarge()};
    confData.append(buffer.data(), piece.count);
    if (piece.error) return {{}, piece.error};
    if (piece.count == 0) break;
  }
  resp.value.reset();  // read to its end: the connection goes back to the pool

  json::Object conf;
  const Error decoded = json::DecodeObject(confData, conf);
  if (decoded) return {{}, decoded};
  return {std::move(conf), Error()};
}

}  // namespace orvane
