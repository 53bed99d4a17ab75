#include "net/fallback_roots.h"

#include <array>
#include <memory>
#include <string>

#include "base/file.h"
#include "net/pem_reader.h"

namespace orvane::net {
namespace {

// Tried in order; the first one that can be read is used, whatever it holds.
constexpr std::array<const char*, 1> kCertFiles = {kFallbackCertFile};

}  // namespace

Result<TlsClientConfig> GetFallbackTLSConfig() {
  for (const char* path : kCertFiles) {
    Result<std::string> file = ReadWholeFile(path);
    if (file.error) continue;  // the cause does not matter: the next path is tried
    auto pool = std::make_shared<RootPool>();
    AppendCertsFromPem(*pool, file.value);
    TlsClientConfig config;
    config.rootCAs = std::move(pool);
    return {std::move(config), Error()};
  }
  return {TlsClientConfig{}, Error::Text("Could not find any fallback root certificates")};
}

}  // namespace orvane::net
