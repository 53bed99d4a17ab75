/*
 * Carries out HTTP exchanges over one libcurl multi handle per transport, which moves forward when
 * Pump is called. Exchange creates a CurlExchange, Start adds its easy handle to the multi handle,
 * and AwaitHead pumps until the callbacks have seen a complete final header; the same object is
 * then returned as the body reader, whose Read pumps on. Pump hands each completion to the
 * exchange it belongs to, which need not be the one waiting. TLS callbacks report through a
 * TlsState shared with the connection. No lock guards this state, so a transport and its readers
 * must be used by one thread at a time.
 */
#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/stream.h"
#include "base/url_text.h"
#include "net/body_stall.h"
#include "net/certificate_names.h"
#include "net/header_text.h"
#include "net/transport.h"
#include "net/trust_store_posix.h"

// The transport over libcurl: the request header exactly as given (libcurl's own fields
// removed), the response header, then the body in pieces through a small bounded buffer.
namespace orvane::net {

// The libcurl side: the roots as an OpenSSL store (nullptr: the system's).
struct CurlSettings {
  // Turns on the separate limits for lookup, connection set-up and handshake, and TCP keep-alive
  // with them.
  bool timeLimits = false;
  // Each SSL_CTX that uses the store takes an OpenSSL reference of its own in OnSslContext.
  std::shared_ptr<X509_STORE> roots;
};

// Owns the multi handle and with it the connections that successive exchanges can reuse. It must
// live in a shared_ptr, because Exchange calls shared_from_this so that a body reader keeps the
// transport alive after its client is gone.
class CurlTransport final : public Transport, public std::enable_shared_from_this<CurlTransport> {
 public:
  static std::shared_ptr<CurlTransport> Create(CurlSettings settings);
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  // Blocks until the final response header is complete or the exchange has failed; the body is
  // read later, through the returned reader.
  Result<ExchangeHead> Exchange(const ExchangeRequest& request) override;

  // Runs libcurl once; waits at most timeoutMs for activity. Used by the body readers.
  void Pump(int timeoutMs);

  const CurlSettings& settings() const { return settings_; }
  void* multi() const { return multi_; }

 private:
  // Private so that Create is the way in: it runs curl_global_init first and supplies the
  // shared_ptr that shared_from_this needs.
  explicit CurlTransport(CurlSettings settings);
  CurlSettings settings_;
  // A CURLM*, null when curl_multi_init failed; Exchange tests for that before anything else uses
  // it.
  void* multi_ = nullptr;
};

namespace {

using Clock = std::chrono::steady_clock;

// Body bytes held between libcurl and the reader; above this the transfer pauses.
constexpr size_t kBodyBufferLimit = 256 * 1024;
// Counted from the first handshake start that InfoCallback sees.
constexpr auto kHandshakeLimit = std::chrono::seconds(10);
// Counted from the start of AwaitHead until libcurl asks for its first socket.
constexpr auto kResolveLimit = std::chrono::seconds(30);
// Counted from that first socket over all addresses tried; a second address does not restart it.
constexpr auto kConnectLimit = std::chrono::seconds(30);
// libcurl counts resolution, connection set-up and handshake as one span; the phase watch in
// AwaitHead keeps each one to its own limit, this is only the backstop.
constexpr long kConnectLimitMs = (30 + 30 + 10) * 1000L;

// What the TLS callbacks of one connection learn; shared with the exchange that set up the
// connection, and kept by the connection's SSL_CTX as long as it lives.
struct TlsState {
  std::string host;
  // Chooses only the X.509 error code that is set when the name does not match.
  bool ipHost = false;
  // True when an https request relies on the system's roots and there are none.
  bool noSystemRoots = false;
  bool watchHandshake = false;
  // The first failure found; later ones do not replace it, and ErrorForHead prefers it to
  // libcurl's own text.
  Error verifyError;
  // Stays false on a reused connection, whose callbacks write to the state of the exchange that
  // opened it.
  bool handshakeStarted = false;
  bool handshakeDone = false;
  Clock::time_point handshakeStart;
};

// OpenSSL runs this when an SSL_CTX is freed. It deletes the heap-held shared_ptr, which drops the
// connection's share of the state; a context that never got one passes null, and delete ignores
// that.
void FreeTlsHolder(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
  delete static_cast<std::shared_ptr<TlsState>*>(ptr);
}

// Registers one slot for the whole process on the first call, with FreeTlsHolder as its
// destructor; initialising the static is thread-safe.
int TlsIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeTlsHolder);
  return index;
}

// Goes from the SSL to its context and on to the slot OnSslContext filled. The result is borrowed
// from the context, and null when there is no SSL or no state.
TlsState* StateOf(const SSL* ssl) {
  if (ssl == nullptr) return nullptr;
  auto* holder = static_cast<std::shared_ptr<TlsState>*>(
      SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), TlsIndex()));
  return holder == nullptr ? nullptr : holder->get();
}

std::string IpText(const ASN1_OCTET_STRING* ip) {
  char text[INET6_ADDRSTRLEN] = {};
  const int length = ASN1_STRING_length(ip);
  const unsigned char* data = ASN1_STRING_get0_data(ip);
  if (length == 4) inet_ntop(AF_INET, data, text, sizeof text);
  if (length == 16) inet_ntop(AF_INET6, data, text, sizeof text);
  return text;
}

// Gathers what IsValidForHost compares: the DNS and IP entries of the subjectAltName extension and
// the subject's first common name. Entries of other kinds are passed over.
CertificateNames NamesOf(X509* cert) {
  CertificateNames out;
  // A decoded copy that must be freed here; it is null when the extension is absent or cannot be
  // decoded, which both the loop condition and GENERAL_NAMES_free accept.
  auto* names =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; names != nullptr && i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
    if (name->type == GEN_DNS) {
      const ASN1_STRING* s = name->d.dNSName;
      out.dns.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                           static_cast<size_t>(ASN1_STRING_length(s)));
    } else if (name->type == GEN_IPADD) {
      out.ips.push_back(IpText(name->d.iPAddress));
    }
  }
  GENERAL_NAMES_free(names);
  // With its length: a name with a NUL inside must not pass for the part before it.
  const X509_NAME* subject = X509_get_subject_name(cert);
  // Starting from -1 searches from the first entry; a negative result means there is no common
  // name.
  const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (index >= 0) {
    unsigned char* cn = nullptr;
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
    // Allocates cn on success. On failure the length is negative and cn stays null, which
    // OPENSSL_free accepts.
    const int length = ASN1_STRING_to_UTF8(&cn, data);
    if (length > 0) out.commonName.assign(reinterpret_cast<char*>(cn), static_cast<size_t>(length));
    OPENSSL_free(cn);
  }
  return out;
}

// Turns an OpenSSL verify code into the reported error. Missing system roots come before any code,
// so even an expired certificate then gives Error::NoSystemRoots, the kind DoGet looks for.
Error DescribeVerifyFailure(int err, const TlsState& state) {
  if (state.noSystemRoots) return Error::NoSystemRoots();
  switch (err) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return Error::Text("x509: certificate has expired or is not yet valid");
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return Error::Text("x509: certificate signed by unknown authority");
    case X509_V_ERR_INVALID_PURPOSE:
      return Error::Text("x509: certificate specifies an incompatible key usage");
    default:
      return Error::Text(std::string("x509: ") + X509_verify_cert_error_string(err));
  }
}

// OpenSSL calls this during the chain check, with ok 0 for a problem. A 0 is never turned into a
// 1, so the check stops at the first problem, and that is the one recorded.
int VerifyCallback(int ok, X509_STORE_CTX* ctx) {
  if (ok == 1) return 1;
  const auto* ssl = static_cast<const SSL*>(
      X509_STORE_CTX_get_ex_data(ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
  TlsState* state = StateOf(ssl);
  if (state != nullptr && !state->verifyError) {
    state->verifyError = DescribeVerifyFailure(X509_STORE_CTX_get_error(ctx), *state);
  }
  return 0;  // ends the handshake with the alert for the failure
}

// OpenSSL's verification of the chain, and then this client's own check of the server's
// name, inside the handshake, so that a wrong name ends it with the bad-certificate alert.
int VerifyChainAndName(X509_STORE_CTX* ctx, void*) {
  if (X509_verify_cert(ctx) != 1) return 0;  // VerifyCallback has told why
  const auto* ssl = static_cast<const SSL*>(
      X509_STORE_CTX_get_ex_data(ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
  TlsState* state = StateOf(ssl);
  // Without a state there is no host to compare the names with, so the certificate is refused.
  if (state == nullptr) {
    X509_STORE_CTX_set_error(ctx, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }
  const CertificateNames names = NamesOf(X509_STORE_CTX_get0_cert(ctx));
  // Reached only with a verified chain, so a certificate that is both untrusted and misnamed is
  // reported as untrusted.
  if (IsValidForHost(names, state->host)) return 1;
  // This code decides the alert sent to the server; the text for the caller goes into verifyError.
  X509_STORE_CTX_set_error(
      ctx, state->ipHost ? X509_V_ERR_IP_ADDRESS_MISMATCH : X509_V_ERR_HOSTNAME_MISMATCH);
  if (!state->verifyError) state->verifyError = NameMismatchError(names, state->host);
  return 0;
}

// Notes the time of the first handshake start for the watch in AwaitHead; a later start on the
// same connection does not move it. OnSslContext installs it only when the limits are on.
void InfoCallback(const SSL* ssl, int where, int) {
  TlsState* state = StateOf(ssl);
  if (state == nullptr) return;
  if ((where & SSL_CB_HANDSHAKE_START) != 0 && !state->handshakeStarted) {
    state->handshakeStarted = true;
    state->handshakeStart = Clock::now();
  }
  if ((where & SSL_CB_HANDSHAKE_DONE) != 0) state->handshakeDone = true;
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

// libcurl copies each string, so `lines` may go afterwards. It does not copy the list when that is
// set as an option, so the result has to outlive the transfer.
Slist MakeSlist(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const std::string& line : lines) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) break;
    list = grown;
  }
  return Slist(list);
}

// One request and its response: Exchange drives it through Start and AwaitHead, and then the
// caller owns it as the body reader. libcurl holds raw pointers to it and to its error buffer, so
// the object must stay at one address.
class CurlExchange : public Reader {
 public:
  // Only prepares; a failed curl_easy_init is reported by Start.
  CurlExchange(std::shared_ptr<CurlTransport> transport, const ExchangeRequest& request)
      : transport_(std::move(transport)),
        tls_(std::make_shared<TlsState>()),
        stallLimit_(request.bodyStallLimit) {
    easy_ = curl_easy_init();
    hostName_ = request.url.Hostname();
    hostPort_ = HostPort(request.url);
    if (request.proxy) {
      // This text ends up in error messages, hence the password is taken out.
      proxyText_ = RedactUrlPassword(request.proxy->String());
      proxyHostName_ = request.proxy->Hostname();
      proxyHostPort_ = HostPort(*request.proxy);
    }
    tls_->host = request.url.Hostname();
    tls_->ipHost = IsIpLiteral(tls_->host);
    tls_->watchHandshake = transport_->settings().timeLimits;
    // The system's roots are looked at only when they will be needed: no roots of the client's
    // own, and an https target.
    if (!transport_->settings().roots && request.url.scheme == "https") {
      tls_->noSystemRoots = GetSystemRoots().empty;
    }
  }

  // The easy handle must leave the multi handle before it is cleaned up. Dropping an unfinished
  // transfer closes its connection, while a finished one has already given its connection back for
  // reuse.
  ~CurlExchange() override {
    if (inMulti_) curl_multi_remove_handle(transport_->multi(), easy_);
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
  }
  CurlExchange(const CurlExchange&) = delete;
  CurlExchange& operator=(const CurlExchange&) = delete;

  Error Start(const ExchangeRequest& request) {
    if (easy_ == nullptr) return Error::Text("cannot start an HTTP exchange");
    // libcurl's own fields are left out; an empty entry removes one.
    std::vector<std::string> lines = request.headers;
    lines.emplace_back("Accept:");
    // Held in a member because libcurl keeps only the pointer to the list.
    headers_ = MakeSlist(lines);
    std::vector<std::string> proxyLines = request.proxyHeaders;
    proxyLines.emplace_back("Proxy-Connection:");
    proxyHeaders_ = MakeSlist(proxyLines);
    // An https target behind a proxy is reached through CONNECT; an http target is requested from
    // the proxy itself, with the absolute target BuildRequest made.
    const bool tunnel = request.proxy && request.url.scheme == "https";
    const std::string curlUrl = request.url.scheme + "://" + hostPort_ + "/";
    // Stays empty without a proxy: libcurl takes an empty string as "no proxy", whereas an unset
    // option would let it read the proxy environment variables.
    std::string proxy;
    if (request.proxy) proxy = "http://" + proxyHostPort_;
    const CurlSettings& settings = transport_->settings();

    CURLcode rc = CURLE_OK;
    // After the first failure the remaining calls do nothing, so rc keeps that failure and one
    // test after the list is enough.
    auto set = [&](CURLoption option, auto value) {
      if (rc == CURLE_OK) rc = curl_easy_setopt(easy_, option, value);
    };
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_ERRORBUFFER, errorBuffer_);
    set(CURLOPT_URL, curlUrl.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REQUEST_TARGET, request.target.c_str());
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_HTTPHEADER, headers_.get());
    set(CURLOPT_PROXYHEADER, proxyHeaders_.get());
    set(CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
    set(CURLOPT_PROXY, proxy.c_str());
    set(CURLOPT_NOPROXY, "");
    set(CURLOPT_HTTPPROXYTUNNEL, tunnel ? 1L : 0L);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    // A gzip body is decoded as it is read, above this layer.
    set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    // A lookup given up at its time limit is left to its thread, never waited for.
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_HEADERFUNCTION, &CurlExchange::OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &CurlExchange::OnWrite);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    // Only to see the proxy's answer to CONNECT, whose reason phrase is the failure's text.
    set(CURLOPT_DEBUGFUNCTION, &CurlExchange::OnDebug);
    set(CURLOPT_DEBUGDATA, static_cast<void*>(this));
    set(CURLOPT_VERBOSE, tunnel ? 1L : 0L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    // The server's name is checked during the handshake by VerifyChainAndName; libcurl's own
    // check, after it, would apply other rules.
    set(CURLOPT_SSL_VERIFYHOST, 0L);
    set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    set(CURLOPT_SSL_CTX_FUNCTION, &CurlExchange::OnSslContext);
    set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(this));
    // The two callbacks set here feed resolved_ and ready_, which AwaitHead reads only when the
    // limits are on.
    if (settings.timeLimits) {
      set(CURLOPT_CONNECTTIMEOUT_MS, kConnectLimitMs);
      set(CURLOPT_OPENSOCKETFUNCTION, &CurlExchange::OnOpenSocket);
      set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(this));
      set(CURLOPT_PREREQFUNCTION, &CurlExchange::OnPrereq);
      set(CURLOPT_PREREQDATA, static_cast<void*>(this));
      set(CURLOPT_TCP_KEEPALIVE, 1L);
      set(CURLOPT_TCP_KEEPIDLE, 30L);
      set(CURLOPT_TCP_KEEPINTVL, 30L);
    } else {
      // libcurl's own default would be 300 s; this client has no limit of its own.
      set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX));
    }
    if (rc != CURLE_OK) return Error::Text(curl_easy_strerror(rc));
    if (curl_multi_add_handle(static_cast<CURLM*>(transport_->multi()), easy_) != CURLM_OK) {
      return Error::Text("cannot start an HTTP exchange");
    }
    // From here on Abort or the destructor has to take the handle out again.
    inMulti_ = true;
    return {};
  }

  // Runs the exchange until the response header is complete; the failure's cause otherwise.
  Error AwaitHead() {
    const Clock::time_point start = Clock::now();
    // Callbacks inside Pump end the loop: OnHeader sets headDone_, OnDone sets done_.
    while (!headDone_ && !done_) {
      // One second at most, so that the limits are checked again even when nothing arrives; the
      // lookup and connect limits may therefore be noticed about a second late.
      int wait = 1000;
      if (transport_->settings().timeLimits) {
        // Connected: the handshake began, the tunnel request went out, or the request is
        // about to be sent (a reused connection gets there at once).
        const bool connected = ready_ || tls_->handshakeStarted || proxyReached_;
        const Clock::time_point now = Clock::now();
        // No socket has been asked for yet, so the lookup is still running; it is given up after
        // 30 s, well before libcurl's own 70 s.
        if (!resolved_ && !connected && now - start >= kResolveLimit) {
          Abort(ConnectFailure(Error::Text("lookup " +
                                           (proxyText_.empty() ? hostName_ : proxyHostName_) +
                                           ": name resolution timed out")));
          break;
        }
        // The lookup is over but there is no sign of a connection; the time runs from resolvedAt_,
        // so a slow lookup does not shorten it.
        if (resolved_ && !connected && now - resolvedAt_ >= kConnectLimit) {
          Abort(ConnectFailure(Error::Text("connect " +
                                           (proxyText_.empty() ? hostPort_ : proxyHostPort_) +
                                           ": connection set-up timed out")));
          break;
        }
      }
      if (tls_->watchHandshake && tls_->handshakeStarted && !tls_->handshakeDone) {
        const auto elapsed = Clock::now() - tls_->handshakeStart;
        if (elapsed >= kHandshakeLimit) {
          Abort(Error::Text("TLS handshake timeout"));
          break;
        }
        // Rounded down, then 1 added, so the wait ends just past the limit. With 9999.5 ms gone,
        // 0.5 ms is left, which is cut to 0 and gives a wait of 1 ms instead of a busy loop.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(kHandshakeLimit - elapsed);
        wait = static_cast<int>(std::min<long long>(wait, left.count() + 1));
      }
      transport_->Pump(wait);
    }
    // Tested first, because a single pump can complete the header and also end the transfer with
    // an error; the header is still delivered then, and Read reports the error.
    if (headDone_) return {};
    // Set by Abort for a limit that passed; an end that libcurl reported itself is explained by
    // ErrorForHead.
    if (failure_) return failure_;
    return ErrorForHead();
  }

  // Called from Pump, possibly while another exchange waits, so it only records the result;
  // AwaitHead or Read acts on it at its next turn.
  void OnDone(CURLcode result) {
    done_ = true;
    result_ = result;
  }

  int statusCode() const { return status_; }
  HeaderFields TakeHeader() { return std::move(header_); }

  // Hands out buffered bytes first and pumps only when there are none. A count of 0 without an
  // error marks the end of the body, and a failure is repeated on later calls because failure_
  // stays set.
  ReadResult Read(char* buffer, size_t size) override {
    if (size == 0) return {};
    // The stall limit counts from here: the time the caller spent on the last piece is not the
    // server's.
    const Clock::time_point waitStart = Clock::now();
    while (true) {
      if (pos_ < buffer_.size()) {
        const size_t n = std::min(size, buffer_.size() - pos_);
        std::memcpy(buffer, buffer_.data() + pos_, n);
        pos_ += n;
        // Clearing the buffer once all of it is read makes buffer_.empty() below mean that no byte
        // is waiting.
        if (pos_ == buffer_.size()) {
          buffer_.clear();
          pos_ = 0;
        }
        return {n, {}};
      }
      // Comes after the buffer, so bytes received before a failure still reach the caller.
      if (failure_) return {0, failure_};
      if (done_) {
        if (result_ == CURLE_OK) return {};
        failure_ = ErrorForBody();
        return {0, failure_};
      }
      // Reached only with an empty buffer. The flag is cleared before the call, because
      // curl_easy_pause may deliver the held piece to OnWrite at once, and OnWrite may set the
      // flag again; the loop then looks at the buffer before it waits.
      if (paused_) {
        paused_ = false;
        curl_easy_pause(easy_, CURLPAUSE_CONT);
        continue;
      }
      transport_->Pump(StallWaitMs(waitStart));
      // Checked again after the pump, which may have brought bytes or the end just as the limit
      // passed. Without a limit StallWaitMs gives 1000, so this never fires.
      if (!done_ && buffer_.empty() && StallWaitMs(waitStart) == 0) {
        Abort(BodyStallError(stallLimit_));
      }
    }
  }

 private:
  // Ends the transfer from this side. Once the handle is removed libcurl reports no completion for
  // it, so done_ is set here, and clearing inMulti_ keeps the destructor from removing it twice.
  void Abort(Error why) {
    if (inMulti_) curl_multi_remove_handle(static_cast<CURLM*>(transport_->multi()), easy_);
    inMulti_ = false;
    failure_ = std::move(why);
    done_ = true;
  }

  // How long the next wait for body bytes may take: 1 s at most, and no longer than what is left
  // of the stall limit (0 once it has passed).
  int StallWaitMs(Clock::time_point waitStart) const {
    // A limit of zero means that there is none.
    if (stallLimit_.count() == 0) return 1000;
    // Rounded up, since Read takes 0 for a limit that has passed: with a limit of 5000 ms and
    // 4999.4 ms waited, 0.6 ms is left and the result is 1. A negative remainder is clamped to 0.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(stallLimit_ - (Clock::now() - waitStart));
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 1000));
  }

  // A failure on the way to the first hop: with a proxy, it is the proxy that was not reached.
  Error ConnectFailure(Error cause) const {
    if (proxyText_.empty()) return cause;
    return Error::Text("http: error connecting to proxy " + proxyText_ + ": " + cause.Message());
  }

  // libcurl asks for a socket once it has an address, so the first call marks the end of the
  // lookup and starts the connect limit. A failed socket() returns -1, which is CURL_SOCKET_BAD
  // here.
  static curl_socket_t OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
    auto* ex = static_cast<CurlExchange*>(self);
    if (!ex->resolved_) {
      ex->resolved_ = true;
      ex->resolvedAt_ = Clock::now();
    }
    return socket(address->family, address->socktype, address->protocol);
  }

  // Runs when the connection is ready, just before the request goes out. For a reused connection
  // this is the sign AwaitHead relies on, as no socket is opened and no handshake runs.
  static int OnPrereq(void* self, char*, char*, int, int) {
    static_cast<CurlExchange*>(self)->ready_ = true;
    return CURL_PREREQFUNC_OK;
  }

  // Picks the most specific cause known: the TLS callbacks' error, then the proxy's refusal of
  // CONNECT, then libcurl's result. Cases that only set `cause` may concern the first hop and can
  // get the proxy prefix at the end.
  Error ErrorForHead() const {
    if (tls_->verifyError) return tls_->verifyError;
    if (connectStatus_ != 0 && connectStatus_ != 200) return Error::Text(connectReason_);
    long osErrno = 0;
    curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
    const std::string detail = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(result_);
    Error cause;
    switch (result_) {
      case CURLE_COULDNT_RESOLVE_PROXY:
        cause = Error::Text("lookup " + proxyHostName_ + ": cannot resolve the host name");
        break;
      case CURLE_COULDNT_RESOLVE_HOST:
        return Error::Text("lookup " + hostName_ + ": cannot resolve the host name");
      case CURLE_COULDNT_CONNECT:
        cause = Error::Text("connect " + (proxyText_.empty() ? hostPort_ : proxyHostPort_) + ": " +
                            (osErrno != 0 ? SystemMessage(static_cast<int>(osErrno)) : detail));
        break;
      // The connect timeout is the one time limit Start gives to libcurl, hence this wording.
      case CURLE_OPERATION_TIMEDOUT:
        cause = Error::Text("connect " + (proxyText_.empty() ? hostPort_ : proxyHostPort_) +
                            ": connection set-up timed out");
        break;
      // The transfer ended without an error, yet OnHeader saw no complete final header.
      case CURLE_OK:
        return Error::Text("malformed HTTP response");
      case CURLE_PARTIAL_FILE:
        return Error::Text("unexpected EOF");
      default:
        return Error::Text(detail);
    }
    // The proxy is named only if no CONNECT was sent or answered; once it has been reached, the
    // failure lies further on.
    if (!proxyText_.empty() && connectStatus_ == 0 && !proxyReached_) {
      return Error::Text("http: error connecting to proxy " + proxyText_ + ": " + cause.Message());
    }
    return cause;
  }

  // Read calls this for a result other than CURLE_OK. CURLE_PARTIAL_FILE means that the connection
  // closed before the whole body had come.
  Error ErrorForBody() const {
    if (result_ == CURLE_PARTIAL_FILE) return Error::Text("unexpected EOF");
    return Error::Text(errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(result_));
  }

  // Gets one header line per call. A status line starts afresh, so an interim response is
  // replaced: after "HTTP/1.1 100 Continue" the blank line leaves headDone_ false, and the one
  // after a following 200 header sets it.
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* ex = static_cast<CurlExchange*>(self);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line.empty()) return n;
    if (line.starts_with("HTTP/")) {
      ex->header_.clear();
      ex->status_ = 0;
      const size_t space = line.find(' ');
      if (space != std::string_view::npos) {
        // Takes three characters after the first space: "HTTP/1.1 204 No Content" gives 204. Text
        // that is not a number gives 0, with which the header never counts as complete.
        ex->status_ = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
      }
    } else if (line == "\r\n" || line == "\n") {
      if (ex->status_ >= 200) ex->headDone_ = true;
    } else {
      AddHeaderLine(ex->header_, line);
    }
    return n;
  }

  // Takes a piece whole or not at all; after CURL_WRITEFUNC_PAUSE libcurl keeps the piece and
  // delivers it again when Read resumes the transfer.
  static size_t OnWrite(char* data, size_t size, size_t count, void* self) {
    auto* ex = static_cast<CurlExchange*>(self);
    const size_t n = size * count;
    const size_t held = ex->buffer_.size() - ex->pos_;
    // An empty buffer accepts a piece of any size, as one above the limit could otherwise never
    // get through. With 250 KiB held, 16 KiB more would make 266 KiB, so the transfer pauses.
    if (held > 0 && held + n > kBodyBufferLimit) {
      ex->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    // Drops the bytes already read, so the buffer does not grow with the length of the body.
    if (ex->pos_ > 0) {
      ex->buffer_.erase(0, ex->pos_);
      ex->pos_ = 0;
    }
    ex->buffer_.append(data, n);
    return n;
  }

  // Follows the CONNECT exchange, whose header is kept from OnHeader. lastOutWasConnect_ ties a
  // status line to the request sent last, so the target's own response is not taken for the
  // proxy's.
  static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    auto* ex = static_cast<CurlExchange*>(self);
    const std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT) {
      ex->lastOutWasConnect_ = text.starts_with("CONNECT ");
      if (ex->lastOutWasConnect_) ex->proxyReached_ = true;
    } else if (type == CURLINFO_HEADER_IN && ex->lastOutWasConnect_ && text.starts_with("HTTP/")) {
      const size_t first = text.find(' ');
      if (first != std::string_view::npos) {
        ex->connectStatus_ = std::atoi(std::string(text.substr(first + 1, 3)).c_str());
        const size_t second = text.find(' ', first + 1);
        // "HTTP/1.1 407 Proxy Authentication Required" gives "Proxy Authentication Required"; an
        // answer without a second space gives an empty reason.
        ex->connectReason_ =
            second == std::string_view::npos ? "" : TrimmedFieldText(text.substr(second + 1));
      }
    }
    return 0;
  }

  // libcurl calls this for a new TLS connection after applying its own options, so the settings
  // made here are the ones that hold.
  static CURLcode OnSslContext(CURL*, void* sslContext, void* self) {
    auto* ex = static_cast<CurlExchange*>(self);
    // libcurl takes any 2xx answer to CONNECT for an open tunnel; only 200 is one. This is the
    // last point before TLS would start inside it.
    if (ex->connectStatus_ != 0 && ex->connectStatus_ != 200) return CURLE_COULDNT_CONNECT;
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    X509_STORE* store = ex->transport_->settings().roots ? ex->transport_->settings().roots.get()
                                                         : GetSystemRoots().store;
    // SSL_CTX_set_cert_store takes over one reference, which is released with the context; without
    // this extra one, the first connection to close could free the shared store.
    X509_STORE_up_ref(store);
    SSL_CTX_set_cert_store(ctx, store);
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, VerifyCallback);
    // Replaces OpenSSL's whole verification step, so VerifyChainAndName has to run the chain check
    // itself; that check in turn calls VerifyCallback.
    SSL_CTX_set_cert_verify_callback(ctx, VerifyChainAndName, nullptr);
    // A shared_ptr of the context's own, deleted by FreeTlsHolder: a reusable connection can
    // outlive this exchange, and its callbacks still need a state.
    SSL_CTX_set_ex_data(ctx, TlsIndex(), new std::shared_ptr<TlsState>(ex->tls_));
    if (ex->tls_->watchHandshake) SSL_CTX_set_info_callback(ctx, InfoCallback);
    return CURLE_OK;
  }

  // Keeps the multi handle alive until this object is destroyed, since Read and the destructor use
  // it.
  std::shared_ptr<CurlTransport> transport_;
  std::shared_ptr<TlsState> tls_;
  CURL* easy_ = nullptr;
  bool inMulti_ = false;
  Slist headers_;
  Slist proxyHeaders_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  std::string hostName_;
  std::string hostPort_;
  std::string proxyHostName_;
  // Also serves as the test for a proxy: it is empty when none is used.
  std::string proxyText_;
  std::string proxyHostPort_;

  int status_ = 0;
  HeaderFields header_;
  bool headDone_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  Error failure_;

  std::string buffer_;
  // Bytes of buffer_ already handed out; the unread ones start here.
  size_t pos_ = 0;
  bool paused_ = false;
  std::chrono::milliseconds stallLimit_;

  bool resolved_ = false;
  // Meaningful only once resolved_ is true.
  Clock::time_point resolvedAt_;
  bool ready_ = false;

  bool lastOutWasConnect_ = false;
  bool proxyReached_ = false;
  int connectStatus_ = 0;
  std::string connectReason_;
};

}  // namespace

std::shared_ptr<Transport> NewTransport(TransportSettings settings) {
  CurlSettings curl{settings.timeLimits, nullptr};
  // X509_STORE_free as the deleter gives up this reference only; contexts still using the store
  // keep theirs. Without a pool, roots stays null.
  if (settings.roots) curl.roots.reset(StoreFromPool(*settings.roots).release(), X509_STORE_free);
  return CurlTransport::Create(std::move(curl));
}

std::shared_ptr<CurlTransport> CurlTransport::Create(CurlSettings settings) {
  static std::once_flag once;
  // Must run before any handle is made; call_once lets concurrent first callers wait until it is
  // done.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return std::shared_ptr<CurlTransport>(new CurlTransport(std::move(settings)));
}

CurlTransport::CurlTransport(CurlSettings settings) : settings_(std::move(settings)) {
  multi_ = curl_multi_init();
}

// Each exchange holds a shared_ptr to the transport and removes its handle before letting go, so
// no easy handle is left in the multi handle here.
CurlTransport::~CurlTransport() {
  if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// One step of the event loop: wait for activity, let libcurl work, hand out completions. Callbacks
// of all exchanges on this transport run inside curl_multi_perform, so state other than the
// caller's can change here.
void CurlTransport::Pump(int timeoutMs) {
  auto* multi = static_cast<CURLM*>(multi_);
  curl_multi_poll(multi, nullptr, 0, timeoutMs, nullptr);
  int running = 0;
  curl_multi_perform(multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    void* owner = nullptr;
    // CURLOPT_PRIVATE, set in Start, leads from the handle back to its exchange.
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
    if (owner != nullptr) static_cast<CurlExchange*>(owner)->OnDone(msg->data.result);
  }
}

// On failure the local exchange is destroyed on return, which takes its handle out of the multi
// handle. On success it becomes the body, so status and header are taken from it before the move.
Result<ExchangeHead> CurlTransport::Exchange(const ExchangeRequest& request) {
  Result<ExchangeHead> result;
  if (multi_ == nullptr) {
    result.error = Error::Text("cannot start an HTTP exchange");
    return result;
  }
  auto exchange = std::make_unique<CurlExchange>(shared_from_this(), request);
  if (Error e = exchange->Start(request)) {
    result.error = e;
    return result;
  }
  if (Error e = exchange->AwaitHead()) {
    result.error = e;
    return result;
  }
  result.value.statusCode = exchange->statusCode();
  result.value.header = exchange->TakeHeader();
  result.value.body = std::move(exchange);
  return result;
}

}  // namespace orvane::net
