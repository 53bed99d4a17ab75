#pragma once
// Telling certificate failures apart on Windows. WinHTTP reports every failed certificate
// check under wine, and some on Windows, as one channel error without saying what failed;
// a probe handshake (nothing is sent after it) fetches the server's certificate so that the
// system's own SSL policy can name the failure.

// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <memory>
#include <string>

#include "base/error.h"

namespace orvane::net {

struct CertFree {
  void operator()(PCCERT_CONTEXT cert) const { CertFreeCertificateContext(cert); }
};
using CertPtr = std::unique_ptr<const CERT_CONTEXT, CertFree>;

// The certificate that the server at host:port presents in a TLS 1.2+ handshake, which is
// not verified; nullptr when the connection or the handshake fails. Each step waits at most
// `limitMs`.
CertPtr ProbeServerCertificate(const std::string& host, const std::string& port, DWORD limitMs);

// What the system's chain engine and SSL policy find wrong with `cert` for `host`, worded as
// the client's certificate failures are; empty when they find nothing.
Error CertificateVerdict(PCCERT_CONTEXT cert, const std::string& host);

// "x509: certificate is valid for NAMES, not HOST".
Error WrongNameError(PCCERT_CONTEXT cert, const std::string& host);

}  // namespace orvane::net
