#pragma once
// Loopback fixtures shared by the tests: throwaway certificates and the scriptable release
// server (tests/fixtures/release_server.py; its docstring lists the route options).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"

namespace orvane::test {

// Made once per test process by tests/fixtures/make_certs.py, or taken from the folder named by
// ORVANE_TEST_CERTS when a suite's set-up step made them for all its tests.
struct TestCerts {
  std::string dir;
  std::string ca;       // the CA that signed every server certificate of make_certs.py
  std::string otherCa;  // a CA that signed nothing in use
  std::string Cert(const std::string& name) const { return dir + "/" + name + ".pem"; }
  std::string Key(const std::string& name) const { return dir + "/" + name + ".key"; }
  static const TestCerts& Get();
};

// Runs make_certs.py into `dir`: certificates of the TestCerts names under a CA of their own,
// which nothing trusts (a ServerOptions::certDir).
CommandResult MakeCertFolder(const std::string& dir);

struct ServerOptions {
  bool tls = true;
  std::string host = "127.0.0.1";
  std::string cert = "server";  // a certificate name of TestCerts
  std::string certDir;          // another make_certs.py folder to take it from; empty: TestCerts
  bool hangTls = false;         // accept connections but never answer the TLS handshake
  std::string root;             // serve unrouted paths from this folder
};

struct RecordedRequest {
  int conn = 0;     // connection number, from 1
  std::string raw;  // the request head as received, ending in "\r\n\r\n"
};

class ReleaseServer {
 public:
  explicit ReleaseServer(ServerOptions options = {});
  int port() const { return port_; }
  // "https://127.0.0.1:PORT" (or http://, or https://[::1]:PORT)
  std::string base() const;
  // Replaces the routes (JSON text); the server reads them on every request.
  void SetRoutes(const std::string& json);
  std::vector<RecordedRequest> Requests() const;
  // Waits until a request for `target` (its request line's target) has arrived; false when
  // none came within `timeoutSeconds`.
  bool AwaitRequest(const std::string& target, int timeoutSeconds = 60) const;
  // With hangTls: the seconds from accepting the next connection to its client's close, as the
  // server saw them; nullopt when no client closed one within `timeoutSeconds`.
  std::optional<double> AwaitHangUp(int timeoutSeconds);

 private:
  ServerOptions options_;
  ScratchDir scratch_;
  std::unique_ptr<BackgroundProcess> process_;
  int port_ = 0;
};

// Routes answering the release configuration request ("/downloads") with `releaseConfig`.
std::string ReleaseConfigRoutes(const std::string& releaseConfig);

// Makes this test process's default HTTPS client trust exactly the test CA and go direct. The
// client reads these once, so call it before the first request (e.g. in SetUpTestSuite).
void TrustTestCaDirectly();

// Reads "READY <port>" from a fixture process; throws when it does not come.
int AwaitReadyPort(BackgroundProcess& process, const std::string& what);

}  // namespace orvane::test
