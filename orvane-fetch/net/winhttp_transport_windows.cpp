// The transport over WinHTTP: one synchronous request per exchange, on sessions that live as
// long as the transport, so that WinHTTP can keep their connections. Redirects, cookies,
// authentication and decompression of WinHTTP's own are switched off: the client above does
// them, and the request carries the header fields it was given (WinHTTP adds "Connection").

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>
#include <ws2tcpip.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ascii_case.h"
#include "base/url_text.h"
#include "base/windows_api_windows.h"
#include "net/body_stall.h"
#include "net/connection_reuse.h"
#include "net/header_text.h"
#include "net/http_client.h"
#include "net/tls_probe_windows.h"
#include "net/transport.h"
#include "net/winhttp_transport_windows.h"

namespace orvane::net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kResolveLimitMs = 30 * 1000;
constexpr DWORD kConnectLimitMs = 30 * 1000;
// WinHTTP has no handshake limit of its own; its send and receive limits cover the handshake,
// so they hold this value until the request has gone out and are lifted afterwards.
constexpr DWORD kHandshakeLimitMs = 10 * 1000;
// A probe that finds out why a connection failed waits no longer than this per step.
constexpr DWORD kProbeLimitMs = 5 * 1000;

#ifndef WINHTTP_OPTION_TCP_KEEPALIVE
#define WINHTTP_OPTION_TCP_KEEPALIVE 152
#endif

struct TcpKeepalive {  // the layout of mstcpip.h's tcp_keepalive
  ULONG onoff;
  ULONG keepalivetime;
  ULONG keepaliveinterval;
};

struct HandleClose {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleClose>;

struct ChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};
using ChainPtr = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

// A port as the URL writes it (digits only); 0 when it is no port from 1 to 65535.
int PortNumber(std::string_view digits) {
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > 65535) return 0;
  }
  return value;
}

// The status line and fields of WINHTTP_QUERY_RAW_HEADERS_CRLF, names as the server wrote
// them, in order; a line opening with a space continues the field before it.
HeaderFields ParseRawHeaders(std::string_view raw) {
  HeaderFields fields;
  bool statusLine = true;
  while (!raw.empty()) {
    size_t eol = raw.find('\n');
    std::string_view line = raw.substr(0, eol);
    raw = eol == std::string_view::npos ? std::string_view() : raw.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (statusLine) {
      statusLine = false;
      continue;
    }
    AddHeaderLine(fields, line);
  }
  return fields;
}

std::string WinHttpErrorText(DWORD code) {
  return "WinHTTP error " + std::to_string(code);
}

// True when the chain the system builds for `cert` ends in a certificate of `pool`.
bool ChainEndsInPool(PCCERT_CONTEXT cert, const RootPool& pool) {
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT raw = nullptr;
  if (!CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &para, 0, nullptr, &raw)) {
    return false;
  }
  ChainPtr chain(raw);
  if (chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) return false;
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
  const std::string_view der(reinterpret_cast<const char*>(root->pbCertEncoded),
                             root->cbCertEncoded);
  for (const std::string& have : pool.Certificates()) {
    if (have == der) return true;
  }
  return false;
}

// Wine's WinHTTP keeps connections for the whole process, found by the proxy alone, where
// Windows keeps them per session. Tests may claim the Windows way for a run through one server.
bool claimedPerSessionPools = false;

PoolScope WinHttpPoolScope() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  return wine && !claimedPerSessionPools ? PoolScope::kByProxyOnly : PoolScope::kPerSession;
}

// One session per connection pool (net/connection_reuse.h): the direct one, and one per proxy
// and server, with the proxy named in the session, the form of proxy setting that every WinHTTP
// (wine's included) honours; the proxy is chosen per request by the client above.
class WinHttpTransport final : public Transport,
                               public std::enable_shared_from_this<WinHttpTransport> {
 public:
  explicit WinHttpTransport(TransportSettings settings)
      : settings_(std::move(settings)), poolScope_(WinHttpPoolScope()) {}

  Result<ExchangeHead> Exchange(const ExchangeRequest& request) override;

  const TransportSettings& settings() const { return settings_; }
  PoolScope poolScope() const { return poolScope_; }
  // The session of the pool `key` through `proxy` ("host:port"; empty: direct), opened at its
  // first use.
  HINTERNET Session(const std::string& key, const std::string& proxy) {
    for (const auto& [name, session] : sessions_) {
      if (name == key) return session.get();
    }
    Handle session(Open(proxy));
    if (!session) return nullptr;
    sessions_.emplace_back(key, std::move(session));
    return sessions_.back().second.get();
  }

 private:
  HINTERNET Open(const std::string& proxy) const {
    const std::wstring proxyName = windows::WidenBytes(proxy);
    Handle session(WinHttpOpen(
        windows::WidenBytes(UserAgent()).c_str(),
        proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
        proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxyName.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return nullptr;
    // TLS 1.3 is asked for where the system knows it; older systems take 1.2 alone.
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                          sizeof protocols)) {
      protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
      if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                            sizeof protocols)) {
        return nullptr;
      }
    }
    if (settings_.timeLimits) {
      // Newer systems only; elsewhere the connections go without keep-alive probes.
      TcpKeepalive keepalive{1, 30 * 1000, 30 * 1000};
      WinHttpSetOption(session.get(), WINHTTP_OPTION_TCP_KEEPALIVE, &keepalive, sizeof keepalive);
    }
    return session.release();
  }

  TransportSettings settings_;
  PoolScope poolScope_;
  std::vector<std::pair<std::string, Handle>> sessions_;
};

// What the status callback of one request learns, in the order WinHTTP goes. Wine reports
// "connected" only once the TLS handshake is over, so the handshake is timed from the start
// of the connection set-up.
struct Progress {
  bool resolved = false;
  bool connecting = false;
  Clock::time_point connectingAt;
  bool connected = false;
  bool sending = false;
  DWORD secureFailure = 0;
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* progress = reinterpret_cast<Progress*>(context);
  if (progress == nullptr) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_NAME_RESOLVED:
      progress->resolved = true;
      break;
    case WINHTTP_CALLBACK_STATUS_CONNECTING_TO_SERVER:
      progress->resolved = true;
      progress->connecting = true;
      progress->connectingAt = Clock::now();
      break;
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
      progress->resolved = true;
      progress->connected = true;
      break;
    case WINHTTP_CALLBACK_STATUS_SENDING_REQUEST:
      progress->sending = true;
      break;
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
      if (info != nullptr && length >= sizeof(DWORD)) {
        progress->secureFailure |= *static_cast<DWORD*>(info);
      }
      break;
    default:
      break;
  }
}

class WinHttpExchange final : public Reader {
 public:
  WinHttpExchange(std::shared_ptr<WinHttpTransport> transport, const ExchangeRequest& request)
      : transport_(std::move(transport)),
        https_(request.url.scheme == "https"),
        host_(request.url.Hostname()),
        port_(EffectivePort(request.url)),
        hostPort_(HostPort(request.url)),
        stallLimit_(request.bodyStallLimit) {
    if (request.proxy) {
      proxyText_ = RedactUrlPassword(request.proxy->String());
      proxyHost_ = request.proxy->Hostname();
      proxyHostPort_ = HostPort(*request.proxy);
      proxyUrl_ = *request.proxy;
    }
  }
  WinHttpExchange(const WinHttpExchange&) = delete;
  WinHttpExchange& operator=(const WinHttpExchange&) = delete;
  ~WinHttpExchange() override {
    // The callback's context dies with this object.
    if (request_) WinHttpSetStatusCallback(request_.get(), nullptr, 0, 0);
  }

  Error Start(const ExchangeRequest& request);
  int statusCode() const { return status_; }
  HeaderFields TakeHeader() { return std::move(header_); }

  ReadResult Read(char* buffer, size_t size) override {
    if (size == 0) return {};
    if (failure_) return {0, failure_};
    if (ended_) return {};
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(size, 1 << 30));
    if (!WinHttpReadData(request_.get(), buffer, ask, &got)) {
      const DWORD code = GetLastError();
      // Wine reports the socket's own time-out.
      if ((code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT) && stallLimit_.count() > 0) {
        failure_ = BodyStallError(stallLimit_);
      } else {
        failure_ = Error::Text(code == ERROR_WINHTTP_CONNECTION_ERROR
                                   ? "unexpected EOF"
                                   : "reading the body failed (" + WinHttpErrorText(code) + ")");
      }
      return {0, failure_};
    }
    if (got == 0) {
      ended_ = true;
      // WinHTTP ends a body quietly when the connection closes early; a short body is an
      // error, not a complete one.
      if (hasLength_ && received_ < length_) {
        failure_ = Error::Text("unexpected EOF");
        return {0, failure_};
      }
      return {};
    }
    received_ += got;
    return {got, {}};
  }

 private:
  bool SetOption(DWORD option, DWORD value) {
    return WinHttpSetOption(request_.get(), option, &value, sizeof value) != FALSE;
  }
  Error ErrorForCode(DWORD code);
  Error ConnectFailure(Error cause) const {
    if (proxyText_.empty()) return cause;
    return Error::Text("http: error connecting to proxy " + proxyText_ + ": " + cause.Message());
  }
  Error ErrorForSecureCode(DWORD code);
  // The handshake ran into its limit: the connection set-up began, nothing was sent yet, and
  // the limit's time has passed, but not the connection set-up's (wine reports a handshake
  // time-out as a channel error).
  bool HandshakeTimedOut() const {
    if (!transport_->settings().timeLimits || !https_ || !progress_.connecting ||
        progress_.sending) {
      return false;
    }
    const auto elapsed = Clock::now() - progress_.connectingAt;
    return elapsed >= std::chrono::milliseconds(kHandshakeLimitMs - 250) &&
           (progress_.connected || elapsed < std::chrono::milliseconds(kConnectLimitMs - 250));
  }
  // The reason phrase of a proxy's refusal of the tunnel, where WinHTTP kept its answer.
  bool TunnelRefusal(std::string* reason) {
    if (proxyText_.empty() || !https_) return false;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX) ||
        status == 200 || status == 0) {
      return false;
    }
    *reason = StatusText();
    return true;
  }
  std::string StatusText() {
    std::wstring text(256, L'\0');
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (!WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_TEXT,
                             WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      size = 0;
    }
    text.resize(size / sizeof(wchar_t));
    return TrimmedFieldText(windows::NarrowBytes(text));
  }
  PCCERT_CONTEXT ServerCert() {
    PCCERT_CONTEXT cert = nullptr;
    DWORD size = sizeof cert;
    if (!WinHttpQueryOption(request_.get(), WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size)) {
      return nullptr;
    }
    return cert;
  }
  Error ReadHead();

  std::shared_ptr<WinHttpTransport> transport_;
  bool https_;
  std::string host_;
  std::string port_;
  std::string hostPort_;
  std::chrono::milliseconds stallLimit_;
  std::string proxyText_;
  std::string proxyHost_;
  std::string proxyHostPort_;
  Url proxyUrl_;
  Handle connect_;
  Handle request_;
  Progress progress_;

  int status_ = 0;
  HeaderFields header_;
  bool hasLength_ = false;
  uint64_t length_ = 0;
  uint64_t received_ = 0;
  bool ended_ = false;
  Error failure_;
};

Error WinHttpExchange::Start(const ExchangeRequest& request) {
  if (request.proxy && PortNumber(EffectivePort(*request.proxy)) == 0) {
    return ConnectFailure(Error::Text("connect " + proxyHostPort_ + ": invalid port"));
  }
  HINTERNET session = transport_->Session(ConnectionPoolKey(request), proxyHostPort_);
  if (session == nullptr) {
    return Error::Text("cannot open a WinHTTP session (" + WinHttpErrorText(GetLastError()) + ")");
  }
  const TransportSettings& settings = transport_->settings();
  // WinHTTP would take port 0 for the scheme's default and cut larger numbers to 16 bits.
  const int port = PortNumber(port_);
  if (port == 0) return Error::Text("connect " + hostPort_ + ": invalid port");
  connect_.reset(WinHttpConnect(session, windows::WidenBytes(host_).c_str(),
                                static_cast<INTERNET_PORT>(port), 0));
  if (!connect_) return ErrorForCode(GetLastError());

  // WinHTTP writes the absolute form itself for a plain request through a proxy.
  const bool plainViaProxy = request.proxy && !https_;
  // WinHTTP encodes the wide text as UTF-8 and escapes every byte above 0x7f whatever the flags
  // say; escaped first, they stay the target's own bytes.
  const std::string target =
      EscapeNonAscii(plainViaProxy ? request.url.RequestUri() : request.target);
  DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  if (https_) flags |= WINHTTP_FLAG_SECURE;
  request_.reset(WinHttpOpenRequest(connect_.get(), L"GET", windows::WidenBytes(target).c_str(),
                                    nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                    flags));
  if (!request_) return ErrorForCode(GetLastError());

  const DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&progress_);
  WinHttpSetOption(request_.get(), WINHTTP_OPTION_CONTEXT_VALUE, const_cast<DWORD_PTR*>(&context),
                   sizeof context);
  WinHttpSetStatusCallback(
      request_.get(), OnStatus,
      WINHTTP_CALLBACK_FLAG_RESOLVE_NAME | WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER |
          WINHTTP_CALLBACK_FLAG_SEND_REQUEST | WINHTTP_CALLBACK_FLAG_SECURE_FAILURE,
      0);

  DWORD disabled =
      WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION;
  if (!MayKeepConnection(request, transport_->poolScope())) disabled |= WINHTTP_DISABLE_KEEP_ALIVE;
  if (!SetOption(WINHTTP_OPTION_DISABLE_FEATURE, disabled)) return ErrorForCode(GetLastError());
  SetOption(WINHTTP_OPTION_AUTOLOGON_POLICY, WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH);
  // 0 is "no limit" to WinHTTP, whose own defaults would cut off slow answers.
  const DWORD handshake = settings.timeLimits && https_ ? kHandshakeLimitMs : 0;
  if (!WinHttpSetTimeouts(request_.get(), settings.timeLimits ? kResolveLimitMs : 0,
                          settings.timeLimits ? kConnectLimitMs : 0, handshake, handshake)) {
    return ErrorForCode(GetLastError());
  }
  SetOption(WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, handshake);

  if (request.proxy) {
    if (https_ && request.proxy->hasUser) {
      // WinHTTP makes the tunnel request itself; Windows sends these Basic credentials with it
      // (wine's WinHTTP leaves them out).
      if (!WinHttpSetCredentials(request_.get(), WINHTTP_AUTH_TARGET_PROXY,
                                 WINHTTP_AUTH_SCHEME_BASIC,
                                 windows::WidenBytes(request.proxy->user).c_str(),
                                 windows::WidenBytes(request.proxy->password).c_str(), nullptr)) {
        return ErrorForCode(GetLastError());
      }
    }
  }

  for (const std::string& line : request.headers) {
    const std::wstring wide = windows::WidenBytes(line);
    if (!WinHttpAddRequestHeaders(request_.get(), wide.c_str(), static_cast<DWORD>(wide.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return ErrorForCode(GetLastError());
    }
  }

  if (!WinHttpSendRequest(request_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                          0, 0, 0)) {
    return ErrorForCode(GetLastError());
  }
  // The handshake is over (or there was none): waiting for the answer has no limit.
  if (handshake != 0) {
    SetOption(WINHTTP_OPTION_SEND_TIMEOUT, 0);
    SetOption(WINHTTP_OPTION_RECEIVE_TIMEOUT, 0);
    SetOption(WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, 0);
  }
  // The receive limit counts per read of the body, so it is the body's stall limit; the head is
  // waited for under the response limit, which stays off. Set now, as wine takes it up for the
  // body only when the head is received.
  if (stallLimit_.count() > 0) {
    SetOption(WINHTTP_OPTION_RECEIVE_TIMEOUT, static_cast<DWORD>(stallLimit_.count()));
  }
  if (!WinHttpReceiveResponse(request_.get(), nullptr)) return ErrorForCode(GetLastError());
  return ReadHead();
}

Error WinHttpExchange::ReadHead() {
  CertPtr cert(https_ ? ServerCert() : nullptr);
  if (https_ && !cert && !proxyText_.empty()) {
    // An answer without a TLS session behind it is the proxy's answer to the tunnel request.
    return Error::Text(StatusText());
  }
  if (https_ && transport_->settings().roots) {
    // The system has verified the chain; the pool then decides whether its root is trusted
    // here. So only roots that the system trusts too can serve, which is never wider than the
    // pool.
    if (!cert || !ChainEndsInPool(cert.get(), *transport_->settings().roots)) {
      return Error::Text("x509: certificate signed by unknown authority");
    }
  }

  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return Error::Text("malformed HTTP response");
  }
  status_ = static_cast<int>(status);

  size = 0;
  WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF,
                           WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return Error::Text("malformed HTTP response");
  }
  raw.resize(size / sizeof(wchar_t));
  header_ = ParseRawHeaders(windows::NarrowBytes(raw));

  bool chunked = false;
  const std::string* length = nullptr;
  for (const auto& [name, value] : header_) {
    if (EqualsIgnoringAsciiCase(name, "Transfer-Encoding")) chunked = true;
    if (EqualsIgnoringAsciiCase(name, "Content-Length")) length = &value;
  }
  const bool noBody = status_ < 200 || status_ == 204 || status_ == 304;
  if (!noBody && !chunked && length != nullptr && !length->empty() &&
      length->find_first_not_of("0123456789") == std::string::npos && length->size() < 20) {
    hasLength_ = true;
    length_ = std::stoull(*length);
  }
  return {};
}

Error WinHttpExchange::ErrorForSecureCode(DWORD code) {
  std::string reason;
  if (TunnelRefusal(&reason)) return Error::Text(reason);
  if (HandshakeTimedOut()) return Error::Text("TLS handshake timeout");
  const DWORD flags = progress_.secureFailure;
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) != 0 ||
      code == ERROR_WINHTTP_SECURE_INVALID_CA) {
    return Error::Text("x509: certificate signed by unknown authority");
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE) != 0 ||
      code == ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE) {
    return Error::Text("x509: certificate specifies an incompatible key usage");
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) != 0 ||
      code == ERROR_WINHTTP_SECURE_CERT_CN_INVALID) {
    CertPtr cert(ServerCert());
    if (!cert) return Error::Text("x509: certificate is not valid for " + host_);
    return WrongNameError(cert.get(), host_);
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) != 0 ||
      code == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID) {
    return Error::Text("x509: certificate has expired or is not yet valid");
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) != 0 ||
      code == ERROR_WINHTTP_SECURE_CERT_REVOKED) {
    return Error::Text("x509: certificate has been revoked");
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT) != 0 ||
      code == ERROR_WINHTTP_SECURE_INVALID_CERT) {
    return Error::Text("x509: certificate is not valid");
  }
  if (flags == 0 && proxyText_.empty()) {
    // Nothing told what failed: a probe handshake fetches the certificate so that the system's
    // policy can name the failure. Through a proxy that would take a second tunnel request.
    CertPtr cert(ProbeServerCertificate(host_, port_, kProbeLimitMs));
    if (cert) {
      if (Error verdict = CertificateVerdict(cert.get(), host_)) return verdict;
    }
  }
  return Error::Text("TLS handshake failed (" + WinHttpErrorText(code) + ")");
}

Error WinHttpExchange::ErrorForCode(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      if (!proxyText_.empty()) {
        return ConnectFailure(
            Error::Text("lookup " + proxyHost_ + ": cannot resolve the host name"));
      }
      return Error::Text("lookup " + host_ + ": cannot resolve the host name");
    case ERROR_WINHTTP_CANNOT_CONNECT: {
      // WinHTTP does not say why; a probe connection to the same peer does.
      const bool direct = proxyText_.empty();
      std::string why = ConnectionFailure(direct ? host_ : proxyHost_,
                                          direct ? port_ : EffectivePort(proxyUrl_), kProbeLimitMs);
      if (why.empty()) why = "connection failed (" + WinHttpErrorText(code) + ")";
      return ConnectFailure(
          Error::Text("connect " + (direct ? hostPort_ : proxyHostPort_) + ": " + why));
    }
    case ERROR_WINHTTP_TIMEOUT:
      if (!progress_.resolved) {
        return ConnectFailure(Error::Text("lookup " + (proxyText_.empty() ? host_ : proxyHost_) +
                                          ": name resolution timed out"));
      }
      if (!progress_.connected) {
        return ConnectFailure(Error::Text("connect " +
                                          (proxyText_.empty() ? hostPort_ : proxyHostPort_) +
                                          ": connection set-up timed out"));
      }
      if (https_ && !progress_.sending) {
        std::string reason;
        if (TunnelRefusal(&reason)) return Error::Text(reason);
        return Error::Text("TLS handshake timeout");
      }
      return Error::Text("timed out (" + WinHttpErrorText(code) + ")");
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
      return ErrorForSecureCode(code);
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return Error::Text("connection closed before the response header (" + WinHttpErrorText(code) +
                         ")");
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return Error::Text("malformed HTTP response");
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return Error::Text("invalid request URL (" + WinHttpErrorText(code) + ")");
    default:
      return Error::Text("HTTP exchange failed (" + WinHttpErrorText(code) + ")");
  }
}

Result<ExchangeHead> WinHttpTransport::Exchange(const ExchangeRequest& request) {
  Result<ExchangeHead> result;
  auto exchange = std::make_unique<WinHttpExchange>(shared_from_this(), request);
  if (Error e = exchange->Start(request)) {
    result.error = e;
    return result;
  }
  result.value.statusCode = exchange->statusCode();
  result.value.header = exchange->TakeHeader();
  result.value.body = std::move(exchange);
  return result;
}

}  // namespace

void ClaimPerSessionWinHttpPools() {
  claimedPerSessionPools = true;
}

std::shared_ptr<Transport> NewTransport(TransportSettings settings) {
  return std::make_shared<WinHttpTransport>(std::move(settings));
}

}  // namespace orvane::net
