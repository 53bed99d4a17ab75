// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#define SECURITY_WIN32
#include "net/tls_probe_windows.h"
#include <security.h>
#include <schannel.h>
#include <winhttp.h>
// clang-format on

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "base/windows_api_windows.h"
#include "net/certificate_names.h"
#include "net/url.h"

namespace orvane::net {
namespace {

// A certificate name for matching against the host name, which is ASCII: any other unit
// becomes '?', which no host name holds.
std::string AsciiCertificateName(std::wstring_view s) {
  std::string out;
  for (wchar_t w : s) out.push_back(w < 0x80 ? static_cast<char>(w) : '?');
  return out;
}

// Schannel's functions, taken from secur32.dll at the first probe so that the tool does not
// import it for a path it rarely takes.
PSecurityFunctionTableW Sspi() {
  // The result, failure included, is kept for the process. The library stays loaded because the
  // table's functions live in it.
  static PSecurityFunctionTableW table = [] {
    HMODULE module = LoadLibraryW(L"secur32.dll");
    if (module == nullptr) return PSecurityFunctionTableW{nullptr};
    auto init = reinterpret_cast<INIT_SECURITY_INTERFACE_W>(
        reinterpret_cast<void*>(GetProcAddress(module, "InitSecurityInterfaceW")));
    return init == nullptr ? PSecurityFunctionTableW{nullptr} : init();
  }();
  return table;
}

// Winsock must be started before any other socket call, so both entry points ask here before they
// connect. The static makes that happen once.
bool WinsockReady() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// Owns one socket handle and closes it on destruction; copying is barred because two owners would
// close it twice. SendAll and ReceiveMore need a Connect that returned true.
class Socket {
 public:
  Socket() = default;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }

  // A connection to host:port, waiting at most limitMs for each address.
  bool Connect(const std::string& host, const std::string& port, DWORD limitMs) {
    // The address family is left open, so IPv4 and IPv6 addresses are both tried, in the order
    // getaddrinfo lists them.
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      s_ = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (s_ == INVALID_SOCKET) continue;
      // Without this, connect would block for as long as the system likes. Now it returns at once
      // and select below bounds the wait.
      u_long nonBlocking = 1;
      ioctlsocket(s_, FIONBIO, &nonBlocking);
      connect(s_, a->ai_addr, static_cast<int>(a->ai_addrlen));
      fd_set writable;
      // Winsock reports a failed connection attempt in the exception set and a successful one in
      // the write set, so both are watched.
      fd_set failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s_, &writable);
      FD_SET(s_, &failed);
      // Splits milliseconds into seconds and microseconds: 2500 becomes 2 and 500000.
      timeval wait{static_cast<long>(limitMs / 1000), static_cast<long>(limitMs % 1000 * 1000)};
      const int ready = select(0, nullptr, &writable, &failed, &wait);
      if (ready == 0) lastError_ = WSAETIMEDOUT;
      if (ready == 1 && FD_ISSET(s_, &failed)) {
        // The attempt ended after connect had returned, so its reason has to be fetched from the
        // socket.
        int error = 0;
        int length = sizeof error;
        getsockopt(s_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
        lastError_ = error;
      }
      if (ready == 1 && FD_ISSET(s_, &writable)) {
        // Back to blocking mode, which the plain send and recv calls below rely on. The two
        // timeouts bound each call separately, not the exchange as a whole.
        nonBlocking = 0;
        ioctlsocket(s_, FIONBIO, &nonBlocking);
        const DWORD timeout = limitMs;
        setsockopt(s_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof timeout);
        setsockopt(s_, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof timeout);
        freeaddrinfo(found);
        return true;
      }
      closesocket(s_);
      // Cleared so that the destructor does not close the handle again if no further address
      // works.
      s_ = INVALID_SOCKET;
    }
    freeaddrinfo(found);
    return false;
  }

  // The error of the last address tried; 0 when none was seen.
  int lastError() const { return lastError_; }

  bool SendAll(const char* data, size_t size) {
    while (size > 0) {
      // send may take only part of the data, so the loop goes on from the first byte not yet
      // taken. An error or timeout ends it with false.
      const int sent = send(s_, data, static_cast<int>(size), 0);
      if (sent <= 0) return false;
      data += sent;
      size -= static_cast<size_t>(sent);
    }
    return true;
  }

  bool ReceiveMore(std::string& into) {
    char buffer[16384];
    const int got = recv(s_, buffer, sizeof buffer, 0);
    // Zero means the peer closed the connection, a negative value an error or timeout; `into` is
    // unchanged in both cases.
    if (got <= 0) return false;
    into.append(buffer, static_cast<size_t>(got));
    return true;
  }

 private:
  SOCKET s_ = INVALID_SOCKET;
  int lastError_ = 0;
};

// Holds the Schannel credentials for one probe. Check ok() before get(): the handle is filled, and
// later freed, only when acquiring it succeeded.
class Credentials {
 public:
  explicit Credentials(PSecurityFunctionTableW sspi) : sspi_(sspi) {
    SCHANNEL_CRED cred = {};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    // Only TLS 1.2 is offered, so a server that refuses it yields no certificate from the probe.
    cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    // The certificate is fetched, not judged: the system's policy judges it afterwards.
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    ok_ = sspi_->AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W),
                                           SECPKG_CRED_OUTBOUND, nullptr, &cred, nullptr, nullptr,
                                           &handle_, nullptr) == SEC_E_OK;
  }
  Credentials(const Credentials&) = delete;
  Credentials& operator=(const Credentials&) = delete;
  ~Credentials() {
    if (ok_) sspi_->FreeCredentialsHandle(&handle_);
  }
  bool ok() const { return ok_; }
  CredHandle* get() { return &handle_; }

 private:
  PSecurityFunctionTableW sspi_;
  CredHandle handle_ = {};
  bool ok_ = false;
};

// Holds the handshake state between rounds. get() stays null until out() has been called, which is
// how the handshake loop tells its first round from later ones.
class Context {
 public:
  explicit Context(PSecurityFunctionTableW sspi) : sspi_(sspi) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() {
    if (made_) sspi_->DeleteSecurityContext(&handle_);
  }
  CtxtHandle* get() { return made_ ? &handle_ : nullptr; }
  CtxtHandle* out() {
    made_ = true;
    return &handle_;
  }

 private:
  PSecurityFunctionTableW sspi_;
  CtxtHandle handle_ = {};
  bool made_ = false;
};

std::string IpText(const CRYPT_DATA_BLOB& ip) {
  char text[64] = {};
  if (ip.cbData == 4) InetNtopA(AF_INET, ip.pbData, text, sizeof text);
  if (ip.cbData == 16) InetNtopA(AF_INET6, ip.pbData, text, sizeof text);
  return text;
}

CertificateNames NamesOf(PCCERT_CONTEXT cert) {
  CertificateNames out;
  PCERT_EXTENSION ext = CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension,
                                          cert->pCertInfo->rgExtension);
  CERT_ALT_NAME_INFO* info = nullptr;
  DWORD size = 0;
  if (ext != nullptr &&
      CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData,
                          ext->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &size)) {
    for (DWORD i = 0; i < info->cAltEntry; ++i) {
      const CERT_ALT_NAME_ENTRY& entry = info->rgAltEntry[i];
      if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
        out.dns.push_back(AsciiCertificateName(entry.pwszDNSName));
      } else if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS) {
        out.ips.push_back(IpText(entry.IPAddress));
      }
    }
    LocalFree(info);
  }
  wchar_t cn[256] = {};
  if (CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), cn,
                         256) > 1) {
    out.commonName = AsciiCertificateName(cn);
  }
  return out;
}

struct ChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};

}  // namespace

// Makes a connection of its own to learn why one fails. Empty text means it succeeded, the host
// did not resolve, or the reason is not among those listed.
std::string ConnectionFailure(const std::string& host, const std::string& port, DWORD limitMs) {
  if (!WinsockReady()) return {};
  Socket socket;
  if (socket.Connect(host, port, limitMs)) return {};
  // The words of the other host's system messages, so both read alike.
  switch (socket.lastError()) {
    case WSAECONNREFUSED:
      return "connection refused";
    case WSAENETUNREACH:
      return "network is unreachable";
    case WSAEHOSTUNREACH:
      return "no route to host";
    case WSAETIMEDOUT:
      return "connection timed out";
    default:
      return {};
  }
}

// Runs a TLS handshake just to obtain the server's certificate; no request is sent, and each
// failure gives nullptr. The locals are destroyed in reverse order, so the context goes before its
// credentials and the socket last.
CertPtr ProbeServerCertificate(const std::string& host, const std::string& port, DWORD limitMs) {
  PSecurityFunctionTableW sspi = Sspi();
  if (sspi == nullptr || !WinsockReady()) return nullptr;
  Socket socket;
  if (!socket.Connect(host, port, limitMs)) return nullptr;
  Credentials cred(sspi);
  if (!cred.ok()) return nullptr;
  Context context(sspi);
  // No server name for an IP address, as in the request itself.
  std::wstring name = windows::WidenBytes(host);
  // Points into `name`, which therefore has to live as long as the loop.
  wchar_t* target = IsIpLiteral(host) ? nullptr : name.data();
  const DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                       ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION;
  // Tested only between rounds: a receive begun just before the deadline may still wait its own
  // limitMs. The cap of 32 rounds also stops a peer that keeps answering without finishing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  std::string input;
  for (int round = 0; round < 32 && std::chrono::steady_clock::now() < deadline; ++round) {
    SecBuffer inBuffers[2] = {};
    inBuffers[0].BufferType = SECBUFFER_TOKEN;
    inBuffers[0].pvBuffer = input.data();
    inBuffers[0].cbBuffer = static_cast<unsigned long>(input.size());
    // Schannel marks this spare buffer as SECBUFFER_EXTRA when the input held more bytes than it
    // used.
    inBuffers[1].BufferType = SECBUFFER_EMPTY;
    SecBufferDesc inDesc{SECBUFFER_VERSION, 2, inBuffers};
    SecBuffer outBuffer = {};
    outBuffer.BufferType = SECBUFFER_TOKEN;
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &outBuffer};
    ULONG attributes = 0;
    // Null in the first round, when there is no server data yet: the call then takes no input and
    // produces the opening message.
    CtxtHandle* existing = context.get();
    const SECURITY_STATUS status = sspi->InitializeSecurityContextW(
        cred.get(), existing, target, wanted, 0, 0, existing == nullptr ? nullptr : &inDesc, 0,
        existing == nullptr ? context.out() : existing, &outDesc, &attributes, nullptr);
    // Sent before the status is examined, since the token belongs to the peer whether or not the
    // handshake is complete. Schannel allocated the buffer, so it is freed even when sending
    // fails.
    if (outBuffer.pvBuffer != nullptr) {
      const bool sent =
          outBuffer.cbBuffer == 0 ||
          socket.SendAll(static_cast<const char*>(outBuffer.pvBuffer), outBuffer.cbBuffer);
      sspi->FreeContextBuffer(outBuffer.pvBuffer);
      if (!sent) return nullptr;
    }
    // A record arrived in part. The bytes are kept and more appended, because the next call must
    // see the record from its start.
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      if (!socket.ReceiveMore(input)) return nullptr;
      continue;
    }
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) return nullptr;
    if (existing != nullptr && inBuffers[1].BufferType == SECBUFFER_EXTRA) {
      // cbBuffer counts the unused bytes at the end: with 3000 bytes of input and 1000 extra, the
      // first 2000 are dropped.
      input.erase(0, input.size() - inBuffers[1].cbBuffer);
    } else {
      input.clear();
    }
    if (status == SEC_E_OK) {
      // The query hands out a certificate reference that the caller must free, which passes to the
      // CertPtr.
      PCCERT_CONTEXT cert = nullptr;
      if (sspi->QueryContextAttributesW(context.get(), SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) !=
          SEC_E_OK) {
        return nullptr;
      }
      return CertPtr(cert);
    }
    // Leftover bytes are processed first; waiting here while holding them could stall on data the
    // server has already sent.
    if (input.empty() && !socket.ReceiveMore(input)) return nullptr;
  }
  return nullptr;
}

// The failures are named in the order the client's other side finds them: the issuer first,
// then the purpose, the name and last the validity period.
Error CertificateVerdict(PCCERT_CONTEXT cert, const std::string& host) {
  LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT raw = nullptr;
  // The certificate's own store is passed along so that intermediates the server sent can help
  // build the chain.
  if (!CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &para, 0, nullptr, &raw)) {
    return {};
  }
  std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(raw);
  const DWORD trust = chain->TrustStatus.dwErrorStatus;
  // Tested before everything else, so a self-signed certificate that has also expired is reported
  // for its issuer, not its date.
  if ((trust & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN |
                CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_CYCLIC)) != 0) {
    return Error::Text("x509: certificate signed by unknown authority");
  }
  if ((trust & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) != 0) {
    return Error::Text("x509: certificate specifies an incompatible key usage");
  }
  std::wstring name = windows::WidenBytes(host);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;  // the period is judged last
  ssl.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA policy = {};
  policy.cbSize = sizeof policy;
  // Together with the flag above this keeps dates out of the policy's answer, so an expired
  // certificate for the wrong host is reported for its name. The period is then read from the
  // chain's own status.
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_NOT_TIME_VALID_FLAGS;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status = {};
  status.cbSize = sizeof status;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status)) {
    status.dwError = 0;
  }
  // The CERT_E constants are signed HRESULT values, while dwError is unsigned.
  const auto error = static_cast<HRESULT>(status.dwError);
  if (error == CERT_E_CN_NO_MATCH) return WrongNameError(cert, host);
  if ((trust & CERT_TRUST_IS_NOT_TIME_VALID) != 0 || error == CERT_E_EXPIRED) {
    return Error::Text("x509: certificate has expired or is not yet valid");
  }
  if ((trust & CERT_TRUST_IS_REVOKED) != 0 || error == CRYPT_E_REVOKED) {
    return Error::Text("x509: certificate has been revoked");
  }
  // Catches what the policy reports although the chain's status bits did not show it, using the
  // same words as above.
  switch (error) {
    case S_OK:
      return {};
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
    case TRUST_E_CERT_SIGNATURE:
      return Error::Text("x509: certificate signed by unknown authority");
    case CERT_E_WRONG_USAGE:
      return Error::Text("x509: certificate specifies an incompatible key usage");
    default: {
      // "0x", eight digits and the terminating null take 11 of the 16 bytes.
      char code[16];
      snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(status.dwError));
      return Error::Text(std::string("x509: certificate not accepted (error ") + code + ")");
    }
  }
}

Error WrongNameError(PCCERT_CONTEXT cert, const std::string& host) {
  const CertificateNames names = NamesOf(cert);
  // The system's policy refused a name that this client's own rule accepts (wine's matches no
  // IP address, and no common name beside alternative names): listing the names would contradict
  // the host.
  if (IsValidForHost(names, host)) return Error::Text("x509: certificate is not valid for " + host);
  return NameMismatchError(names, host);
}

}  // namespace orvane::net
