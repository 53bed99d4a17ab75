// URL parsing, reference resolution and the proxy decision on arbitrary text: the input is a
// base URL, a line feed, then a reference (a Location).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/proxy.h"
#include "net/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  const std::string_view baseText = input.substr(0, split);
  const std::string_view refText =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  const orvane::Result<orvane::net::Url> base = orvane::net::ParseUrl(baseText);
  if (base.error) {
    (void)base.error.Message();
    return 0;
  }
  const orvane::Result<orvane::net::Url> ref = orvane::net::ParseUrl(refText);
  if (ref.error) return 0;
  const orvane::net::Url next = orvane::net::ResolveReference(base.value, ref.value);
  (void)next.String();
  (void)next.String(true);
  (void)next.RequestUri();
  (void)next.Hostname();
  (void)next.Port();
  const orvane::net::ProxyConfig proxy{std::string(refText), std::string(baseText)};
  (void)proxy.For(next);
  return 0;
}
