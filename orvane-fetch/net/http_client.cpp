/*
 * Turns URL text into a response with a readable body, following redirects in a loop. Each turn of
 * HttpClient::Get checks the URL, chooses a proxy, lets BuildRequest lay out the header lines and
 * hands them to the transport; a redirect leads to another turn, any other status to MakeResponse.
 * All turns use the same transport, so a connection can serve several of them. Failures carry the
 * URL they concern, except that a first URL that cannot be parsed returns the parser's error
 * unchanged.
 */
#include "net/http_client.h"

#include "base/ascii_case.h"
#include "net/base64.h"
#include "net/gzip_reader.h"
#include "net/proxy.h"
#include "net/transport.h"
#include "net/url.h"

namespace orvane::net {
namespace {

constexpr int kMaxRequests = 10;

// Other 3xx codes, 304 and 308 among them, count as final and go to the caller.
bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307;
}

// Returns the first match or null; the pointer leads into `header` and must not be used after
// fields are removed.
const std::string* FindField(const HeaderFields& header, const char* name) {
  for (const auto& [key, value] : header) {
    if (EqualsIgnoringAsciiCase(key, name)) return &value;
  }
  return nullptr;
}

void RemoveFields(HeaderFields& header, const char* name) {
  std::erase_if(header,
                [name](const auto& field) { return EqualsIgnoringAsciiCase(field.first, name); });
}

std::string BasicAuth(const std::string& user, const std::string& password) {
  return "Basic " + EncodeBase64(user + ":" + password);
}

// Reads a little of a redirect's body so its connection can serve the next request; a longer
// body is cut off, which closes the connection.
void Discard(std::unique_ptr<Reader> body) {
  char sink[4096];
  for (size_t total = 0; total < 64 * 1024;) {
    const ReadResult got = body->Read(sink, sizeof sink);
    if (got.error || got.count == 0) return;
    total += got.count;
  }
}

// The host as the Host field and an absolute target carry it: an empty port is left out.
std::string HostField(const Url& url) {
  std::string host = url.host;
  if (!host.empty() && host.back() == ':') host.pop_back();
  return host;
}

ExchangeRequest BuildRequest(const Url& url, const std::optional<Url>& proxy,
                             const std::string& referer) {
  ExchangeRequest request;
  const std::string host = HostField(url);
  request.url = url;
  request.proxy = proxy;
  // Plain http through a proxy needs the absolute target, and the proxy reads its credentials from
  // the request itself. For https they go into proxyHeaders, which are sent with CONNECT, so the
  // target server does not receive them.
  const bool plainViaProxy = proxy && url.scheme == "http";
  request.target = plainViaProxy ? url.scheme + "://" + host + url.RequestUri() : url.RequestUri();
  request.headers = {"Host: " + host, std::string("User-Agent: ") + UserAgent()};
  if (url.hasUser) request.headers.push_back("Authorization: " + BasicAuth(url.user, url.password));
  if (!referer.empty()) request.headers.push_back("Referer: " + referer);
  request.headers.emplace_back("Accept-Encoding: gzip");
  if (proxy && proxy->hasUser) {
    const std::string line = "Proxy-Authorization: " + BasicAuth(proxy->user, proxy->password);
    if (plainViaProxy) {
      request.headers.push_back(line);
    } else {
      request.proxyHeaders.push_back(std::string("User-Agent: ") + UserAgent());
      request.proxyHeaders.push_back(line);
    }
  } else if (proxy && !plainViaProxy) {
    request.proxyHeaders.push_back(std::string("User-Agent: ") + UserAgent());
  }
  return request;
}

std::unique_ptr<Response> MakeResponse(ExchangeHead head) {
  auto response = std::make_unique<Response>();
  response->statusCode = head.statusCode;
  response->header = std::move(head.header);
  response->body = std::move(head.body);
  const std::string* encoding = FindField(response->header, "Content-Encoding");
  const std::string* length = FindField(response->header, "Content-Length");
  // Without a body there is nothing to decompress, so the header fields and the reader stay as
  // they are.
  const bool hasBody = response->statusCode != 204 && response->statusCode != 304 &&
                       (length == nullptr || *length != "0");
  if (encoding != nullptr && *encoding == "gzip" && hasBody) {
    // Both fields describe the compressed form and would be wrong for the bytes the caller reads.
    // `encoding` and `length` point into this header and are not used from here on.
    RemoveFields(response->header, "Content-Encoding");
    RemoveFields(response->header, "Content-Length");
    response->body = NewGzipReader(std::move(response->body));
  }
  return response;
}

}  // namespace

const char* UserAgent() {
  return "orvane-fetch/" ORVANE_VERSION;
}

HttpClient& HttpClient::Default() {
  // Never destroyed: responses may outlive main's locals, and the transports need no tidy exit.
  static HttpClient* client = new HttpClient(true, NewTransport(TransportSettings{true, nullptr}));
  return *client;
}

HttpClient::HttpClient(const TlsClientConfig& config) {
  useProxy_ = false;
  // A configuration without roots gets an empty pool, because a null one would tell the transport
  // to use the system's roots.
  auto roots = config.rootCAs ? config.rootCAs : std::make_shared<const RootPool>();
  transport_ = NewTransport(TransportSettings{false, std::move(roots)});
}

HttpClient::HttpClient(bool useProxy, std::shared_ptr<Transport> transport)
    : useProxy_(useProxy), transport_(std::move(transport)) {}

Result<std::unique_ptr<Response>> HttpClient::Get(const std::string& requestUrl,
                                                  std::chrono::milliseconds bodyStallLimit) {
  Result<std::unique_ptr<Response>> result;
  Result<Url> parsed = ParseUrl(requestUrl);
  if (parsed.error) {
    result.error = parsed.error;
    return result;
  }
  Url url = parsed.value;
  // The URL named in errors: the caller's own text at first, the resolved address after a
  // redirect.
  std::string urlText = requestUrl;
  std::string referer;
  for (int sent = 0;;) {
    if (url.scheme != "http" && url.scheme != "https") {
      result.error = Error::Request(
          "Get", urlText, Error::Text("unsupported protocol scheme \"" + url.scheme + "\""));
      return result;
    }
    if (url.host.empty() || url.Hostname().empty()) {
      result.error = Error::Request("Get", urlText, Error::Text("http: no Host in request URL"));
      return result;
    }
    std::optional<Url> proxy;
    if (useProxy_) {
      Result<std::optional<Url>> chosen = ProxyConfig::FromEnvironment().For(url);
      if (chosen.error) {
        result.error = Error::Request("Get", urlText, chosen.error);
        return result;
      }
      proxy = chosen.value;
    }
    ExchangeRequest request = BuildRequest(url, proxy, referer);
    request.bodyStallLimit = bodyStallLimit;
    Result<ExchangeHead> head = transport_->Exchange(request);
    if (head.error) {
      result.error = Error::Request("Get", urlText, head.error);
      return result;
    }
    ++sent;
    if (!IsRedirect(head.value.statusCode)) {
      result.value = MakeResponse(std::move(head.value));
      return result;
    }
    const int status = head.value.statusCode;
    const std::string* locationField = FindField(head.value.header, "Location");
    const std::string location = locationField != nullptr ? *locationField : "";
    // Done before the next request, so that a body read to its end has given its connection back
    // by then.
    Discard(std::move(head.value.body));
    if (location.empty()) {
      result.error = Error::Request(
          "Get", "", Error::Text(std::to_string(status) + " response missing Location header"));
      return result;
    }
    Result<Url> next = ParseUrl(location);
    if (next.error) {
      result.error = Error::Request("Get", location, next.error);
      return result;
    }
    // The first request counts too: if the tenth response is still a redirect, no eleventh request
    // is sent.
    if (sent >= kMaxRequests) {
      result.error = Error::Request("Get", location, Error::Text("stopped after 10 redirects"));
      return result;
    }
    // Set before `url` is replaced, as it describes the page just left; after an https page no
    // Referer is sent.
    referer = url.scheme != "https" ? url.String(true) : "";
    // A relative Location such as "/b" is resolved against the URL just fetched, not the first
    // one.
    url = ResolveReference(url, next.value);
    urlText = url.String();
  }
}

}  // namespace orvane::net
