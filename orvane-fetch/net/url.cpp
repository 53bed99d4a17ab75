/*
 * Splits URL text into its parts, resolves one URL against another, and builds from the parts the
 * request target, the whole URL and the address to connect to. Parsing cuts the text in a fixed
 * order: fragment, scheme, query, authority, then path, so that each delimiter is searched for
 * only where it still has its meaning. Host, path and query stay as written; only user and
 * password are decoded, and characters that a request target cannot carry are escaped when it is
 * built. The functions share no mutable state.
 */
#include "net/url.h"

#include "base/ascii_case.h"
#include "base/quote_text.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <algorithm>
#include <cctype>
#include <vector>

namespace orvane::net {
namespace {

// Control characters in the text are written as \xNN, so a failure stays one line of output.
Error ParseError(std::string_view text, std::string reason) {
  return Error::Request("parse", EscapeControlBytes(text), Error::Text(std::move(reason)));
}

bool IsHex(char c) {
  // The cast matters: a byte above 0x7f may be a negative char, for which isxdigit is undefined.
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Needs a digit that IsHex has accepted. Both cases work: 'F' is lowered to 'f', 5 past 'a', which
// gives 15.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (AsciiLower(c) - 'a') + 10;
}

// Checks the percent escapes of `s`; the first bad one as it stands in the text.
bool CheckEscapes(std::string_view s, std::string* bad) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    // An escape needs two more characters: "%4" at the end of the text fails here, and substr then
    // reports just "%4".
    if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) {
      *bad = std::string(s.substr(i, 3));
      return false;
    }
    i += 2;
  }
  return true;
}

// Decodes in one pass, so "%2541" becomes "%41" and not "A". A "%" without two hex digits is
// copied as it is; ParseUrl runs CheckEscapes first, so it passes none.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2])) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool IsUnreserved(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_' ||
         c == '~';
}

bool IsOneOf(char c, std::string_view set) {
  return c != '\0' && set.find(c) != std::string_view::npos;
}

// RFC 3986 sub-delims, allowed unescaped in every part that this client checks or sends.
bool IsSubDelim(char c) {
  return IsOneOf(c, "!$&'()*+,;=");
}

// Characters that may stand unescaped in a path as sent.
bool PathCharOk(char c) {
  // "%" is let through so that escapes already in the path are not escaped twice: "/a%20b" stays
  // as it is, while "/a b" becomes "/a%20b".
  return IsUnreserved(c) || IsSubDelim(c) || IsOneOf(c, ":@/[]%");
}

// Works byte by byte, so a UTF-8 character becomes one escape per byte: C3 A9 is written "%C3%A9".
std::string EscapeFor(std::string_view s, bool (*ok)(char)) {
  std::string out;
  for (const char c : s) {
    if (ok(c)) {
      out += c;
    } else {
      out += '%';
      AppendHex(out, static_cast<unsigned char>(c), 2, HexCase::kUpper);
    }
  }
  return out;
}

// The query goes as written; only a space, which would end the request target, is escaped
// (parsing has refused control characters, and "#" began the fragment).
bool QueryCharOk(char c) {
  return c != ' ';
}

bool HostCharOk(char c) {
  // Bytes of non-ASCII names pass. ":" and the brackets are needed because the host still includes
  // its port and IPv6 brackets here.
  return static_cast<unsigned char>(c) >= 0x80 || IsUnreserved(c) || IsSubDelim(c) ||
         IsOneOf(c, ":[]%<>\"");
}

bool UserInfoCharOk(char c) {
  // "@" can occur here because ParseUrl splits the authority at its last "@", leaving earlier ones
  // in the user information.
  return IsUnreserved(c) || IsSubDelim(c) || IsOneOf(c, ":%@");
}

// Takes the port with its colon. Nothing at all and a bare ":" both pass, and the number's range
// is not checked: ":99999" is accepted here.
bool ValidOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (const char c : port.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

Error ParseHost(std::string_view text, std::string_view host) {
  std::string bad;
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.rfind(']');
    if (close == std::string_view::npos) return ParseError(text, "missing ']' in host");
    const std::string_view port = host.substr(close + 1);
    if (!ValidOptionalPort(port)) {
      return ParseError(text, "invalid port " + QuoteText(port) + " after host");
    }
  } else {
    const size_t colon = host.rfind(':');
    if (colon != std::string_view::npos) {
      const std::string_view port = host.substr(colon);
      if (!ValidOptionalPort(port)) {
        return ParseError(text, "invalid port " + QuoteText(port) + " after host");
      }
    }
  }
  for (const char c : host) {
    if (!HostCharOk(c)) {
      return ParseError(
          text, "invalid character " + QuoteText(std::string_view(&c, 1)) + " in host name");
    }
  }
  if (!CheckEscapes(host, &bad)) return ParseError(text, "invalid URL escape " + QuoteText(bad));
  return {};
}

// RFC 3986 section 5.2.4; a final "." or ".." leaves a trailing "/".
std::string RemoveDotSegments(std::string_view full) {
  // The result starts with "/" even for a relative input. For "/a/b/../c" the empty element before
  // the first slash makes dst grow as "//a", "//a/b", back to "//a", then "//a/c"; the erase at
  // the end drops the doubled slash, giving "/a/c".
  std::string dst = "/";
  bool first = true;
  std::string_view remaining = full;
  std::string_view elem;
  bool found = true;
  while (found) {
    const size_t slash = remaining.find('/');
    found = slash != std::string_view::npos;
    elem = remaining.substr(0, slash);
    remaining = found ? remaining.substr(slash + 1) : std::string_view();
    if (elem == ".") {
      first = false;
      continue;
    }
    if (elem == "..") {
      const std::string str = dst.substr(1);
      const size_t index = str.rfind('/');
      dst = "/";
      if (index == std::string::npos) {
        // ".." at the root has nothing to remove. dst is a lone "/" again, so the next element
        // must not add another slash.
        first = true;
      } else {
        dst += str.substr(0, index);
      }
    } else {
      if (!first) dst += '/';
      dst += elem;
      first = false;
    }
  }
  // elem still holds the last element: "/a/b/.." names a folder and ends as "/a/".
  if (elem == "." || elem == "..") dst += '/';
  if (dst.size() > 1 && dst[1] == '/') dst.erase(0, 1);
  return dst;
}

std::string ResolvePath(std::string_view base, std::string_view ref) {
  std::string full;
  if (ref.empty()) {
    full = base;
  } else if (ref[0] != '/') {
    const size_t slash = base.rfind('/');
    // The reference replaces what follows the base's last slash: "/a/b" with "c" gives "/a/c".
    full = std::string(base.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
    full += ref;
  } else {
    full = ref;
  }
  // An empty path stays empty instead of becoming "/", so String() adds no slash; RequestUri
  // writes the "/" itself.
  if (full.empty()) return "";
  return RemoveDotSegments(full);
}

}  // namespace

std::string Url::Hostname() const {
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.find(']');
    // For "[::1]:8080", close is 4, so the three characters "::1" are taken.
    return host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  const size_t colon = host.rfind(':');
  return colon == std::string::npos ? host : host.substr(0, colon);
}

std::string Url::Port() const {
  const size_t close = host.rfind(']');
  const size_t colon = host.rfind(':');
  // A colon before the closing bracket belongs to the IPv6 address: "[::1]" has no port,
  // "[::1]:8080" has 8080.
  if (colon == std::string::npos || (close != std::string::npos && colon < close)) return "";
  return host.substr(colon + 1);
}

std::string EffectivePort(const Url& url) {
  const std::string port = url.Port();
  if (!port.empty()) return port;
  return url.scheme == "https" ? "443" : "80";
}

std::string HostPort(const Url& url) {
  const std::string name = url.Hostname();
  // Hostname() has removed the brackets, and a colon left in the name marks an IPv6 address. They
  // go back on so that the port stays distinguishable: "[::1]:443".
  return (name.find(':') != std::string::npos ? "[" + name + "]" : name) + ":" + EffectivePort(url);
}

std::string Url::RequestUri() const {
  std::string out = path.empty() ? "/" : EscapeFor(path, PathCharOk);
  if (hasQuery) out += "?" + EscapeFor(query, QueryCharOk);
  return out;
}

std::string Url::String(bool forReferer) const {
  std::string out;
  if (!scheme.empty()) out = scheme + ":";
  if (!opaque.empty()) {
    out += opaque;
  } else {
    if (!scheme.empty() || !host.empty() || hasUser) {
      out += "//";
      if (hasUser && !forReferer) out += rawUserInfo + "@";
      out += host;
    }
    out += path;
  }
  if (hasQuery) out += "?" + query;
  if (!fragment.empty() && !forReferer) out += "#" + fragment;
  return out;
}

// On failure the value may already hold the parts cut so far, so callers must look at the error
// before using it.
Result<Url> ParseUrl(std::string_view text) {
  Result<Url> result;
  Url& url = result.value;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      result.error = ParseError(text, "invalid control character in URL");
      return result;
    }
  }
  std::string_view rest = text;
  // The fragment goes first, since a "?", ":" or "/" in it must not be taken for a delimiter.
  const size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (text.empty()) {
    return result;
  }
  // The scheme: letters first, then letters, digits, "+", "-", "."; ends at ":".
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (std::isalpha(static_cast<unsigned char>(c))) continue;
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) {
        result.error = ParseError(text, "missing protocol scheme");
        return result;
      }
      for (const char s : rest.substr(0, i)) {
        url.scheme += AsciiLower(s);
      }
      rest = rest.substr(i + 1);
    }
    break;
  }
  const size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    url.hasQuery = true;
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (rest.empty() || rest[0] != '/') {
    if (!url.scheme.empty()) {
      url.opaque = std::string(rest);
      return result;
    }
    const size_t colon = rest.find(':');
    const size_t slash = rest.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
      result.error = ParseError(text, "first path segment in URL cannot contain colon");
      return result;
    }
  }
  if (rest.substr(0, 2) == "//" && (!url.scheme.empty() || rest.substr(0, 3) != "///")) {
    std::string_view authority = rest.substr(2);
    const size_t slash = authority.find('/');
    // Must come before the authority is shortened on the next line, as the path is cut from the
    // same view.
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    if (slash != std::string_view::npos) authority = authority.substr(0, slash);
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      const std::string_view userInfo = authority.substr(0, at);
      for (const char c : userInfo) {
        if (!UserInfoCharOk(c)) {
          result.error = ParseError(text, "net/url: invalid userinfo");
          return result;
        }
      }
      std::string bad;
      if (!CheckEscapes(userInfo, &bad)) {
        result.error = ParseError(text, "invalid URL escape " + QuoteText(bad));
        return result;
      }
      url.hasUser = true;
      url.rawUserInfo = std::string(userInfo);
      // The first colon separates the two, so "u:p:q" is user "u" with password "p:q". Splitting
      // before decoding keeps an escaped "%3A" inside the user name.
      const size_t colon = userInfo.find(':');
      url.user = Unescape(userInfo.substr(0, colon));
      if (colon != std::string_view::npos) {
        url.hasPassword = true;
        url.password = Unescape(userInfo.substr(colon + 1));
      }
      authority = authority.substr(at + 1);
    }
    if (Error e = ParseHost(text, authority)) {
      result.error = e;
      return result;
    }
    url.host = std::string(authority);
  }
  std::string bad;
  if (!CheckEscapes(rest, &bad)) {
    result.error = ParseError(text, "invalid URL escape " + QuoteText(bad));
    return result;
  }
  url.path = std::string(rest);
  return result;
}

Url ResolveReference(const Url& base, const Url& ref) {
  Url url = ref;
  if (ref.scheme.empty()) url.scheme = base.scheme;
  if (!ref.scheme.empty() || !ref.host.empty() || ref.hasUser) {
    // The reference names its own target, so nothing but its path's dot segments is changed.
    url.path = ResolvePath(ref.path, "");
    return url;
  }
  if (!ref.opaque.empty()) return url;
  // An empty or fragment-only reference means the base document, so it takes the base's query.
  // "?y=2" keeps its own query and gets only the base's path.
  if (ref.path.empty() && !ref.hasQuery) {
    url.hasQuery = base.hasQuery;
    url.query = base.query;
    if (ref.fragment.empty()) url.fragment = base.fragment;
  }
  // A reference without an authority stays on the base's host, and the user information goes along
  // with it.
  url.host = base.host;
  url.hasUser = base.hasUser;
  url.user = base.user;
  url.hasPassword = base.hasPassword;
  url.password = base.password;
  url.rawUserInfo = base.rawUserInfo;
  url.path = ResolvePath(base.path, ref.path);
  return url;
}

bool IsIpLiteral(std::string_view hostname) {
  return !IpBytes(hostname).empty();
}

std::string IpBytes(std::string_view hostname) {
  // inet_pton stops at a NUL, so without this check an address followed by NUL and other text
  // would count as a literal.
  if (hostname.find('\0') != std::string_view::npos) return "";
  const std::string h(hostname);
  char buf[16];
  if (inet_pton(AF_INET, h.c_str(), buf) == 1) return std::string(buf, 4);
  if (inet_pton(AF_INET6, h.c_str(), buf) == 1) return std::string(buf, 16);
  return "";
}

bool IsLoopbackHost(std::string_view hostname) {
  std::string h;
  for (const char c : hostname) h += AsciiLower(c);
  if (h == "localhost") return true;
  unsigned char buf[16];
  if (inet_pton(AF_INET, h.c_str(), buf) == 1) return buf[0] == 127;
  if (inet_pton(AF_INET6, h.c_str(), buf) == 1) {
    static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(buf, buf + 16, loopback)) return true;
    return std::equal(buf, buf + 12, mapped) && buf[12] == 127;
  }
  return false;
}

std::string EscapeNonAscii(std::string_view text) {
  // ASCII passes untouched, "%" included, so text that is already escaped is not escaped again.
  return EscapeFor(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace orvane::net
