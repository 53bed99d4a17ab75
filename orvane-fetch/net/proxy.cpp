#include "net/proxy.h"

#include "base/quote_text.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "base/ascii_case.h"
#include "base/split_list.h"
#include "base/url_text.h"

namespace orvane::net {
namespace {

// A variable that is set but empty counts as unset, so the lower-case name still gets its turn.
std::string FirstOf(const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "host:port" or "[v6]:port" without the port; anything else unchanged.
std::string StripPort(std::string s) {
  // The last colon starts the port: "example.com:8080" gives "example.com" and "[::1]:80" gives
  // "::1".
  const size_t colon = s.rfind(':');
  if (colon == std::string::npos) return s;
  const size_t close = s.rfind(']');
  if (close != std::string::npos && close > colon) return s;
  if (s.find(':') != colon && close == std::string::npos) return s;  // bare IPv6 address
  s.erase(colon);
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

const ProxyConfig& ProxyConfig::FromEnvironment() {
  static const ProxyConfig config = [] {
    std::string setting = FirstOf("HTTP_PROXY", "http_proxy");
    std::string exceptions = setting.empty() ? "" : FirstOf("NO_PROXY", "no_proxy");
    return ProxyConfig(std::move(setting), std::move(exceptions));
  }();
  return config;
}

bool ProxyConfig::Bypass(const Url& url) const {
  const std::string host = AsciiLower(url.Hostname());
  if (IsLoopbackHost(host)) return true;
  // The whole list, before any splitting or trimming; as an entry, "*" is a name like any other.
  if (exceptions_ == "*") return true;
  for (const std::string_view item : SplitList(exceptions_, ',')) {
    std::string entry = StripPort(AsciiLower(Trim(item)));
    if (!entry.empty() && entry[0] == '.') entry.erase(0, 1);
    if (entry.empty()) continue;
    if (host == entry) return true;
    if (host.size() > entry.size() && host.ends_with(entry) &&
        host[host.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

Result<std::optional<Url>> ProxyConfig::For(const Url& url) const {
  Result<std::optional<Url>> result;
  if (setting_.empty() || Bypass(url)) return result;
  Result<Url> own = ParseUrl(setting_);
  if (!own.error && own.value.scheme.starts_with("http")) {
    result.value = own.value;
    return result;
  }
  // A setting like "proxyhost:8080" has no http scheme and is read again with one in front. If
  // that fails, a first parse that succeeded still counts.
  Result<Url> prefixed = ParseUrl("http://" + setting_);
  if (!prefixed.error) {
    result.value = prefixed.value;
    return result;
  }
  if (!own.error) {
    result.value = own.value;
    return result;
  }
  // Reports the error for the setting as written, not for the prefixed form.
  result.error = Error::Text("invalid proxy address " + QuoteText(RedactUrlPassword(setting_)) +
                             ": " + own.error.Message());
  return result;
}

}  // namespace orvane::net
