#pragma once
// Telling failures apart on Windows, where WinHTTP reports them by a few error numbers: every
// failed certificate check under wine (and some on Windows) is one channel error, and every
// failed connection is "cannot connect". A probe connection, with a handshake for the
// certificate but no request after it, finds out what failed.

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

// Why a TCP connection to host:port cannot be made ("connection refused"); empty when it can
// be made after all or the reason has no words here. Waits at most `limitMs`.
std::string ConnectionFailure(const std::string& host, const std::string& port, DWORD limitMs);

// The certificate that the server at host:port presents in a TLS 1.2+ handshake, which is
// not verified; nullptr when the connection or the handshake fails. Each step waits at most
// `limitMs`.
CertPtr ProbeServerCertificate(const std::string& host, const std::string& port, DWORD limitMs);

// What the system's chain engine and SSL policy find wrong with `cert` for `host`, worded as
// the client's certificate failures are; empty when they find nothing.
Error CertificateVerdict(PCCERT_CONTEXT cert, const std::string& host);

// "x509: certificate is valid for NAMES, not HOST" (or the IP host's text of NameMismatchError);
// "x509: certificate is not valid for HOST" when the names include the host by this client's own
// rule, which the system's does not follow in every case.
Error WrongNameError(PCCERT_CONTEXT cert, const std::string& host);

}  // namespace orvane::net
