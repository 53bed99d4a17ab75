// Runs DoGet on each URL of its command line in turn, in one process (so one default client and
// one connection pool), and describes each outcome on standard output:
//   "== URL", then "error: TEXT", or "status N", one "field: NAME: VALUE" per header field,
//   "body N" followed by the N body bytes and a line feed, then "read error: TEXT" on failure.
// "--close-early URL" reads only the first byte of that body before closing it;
// "--stall-limit MS URL" gets that URL with a body stall limit of MS milliseconds;
// "--env NAME=VALUE" changes the environment before the next URL;
// "--roots PEM URL" gets that URL with a client of its own that trusts exactly the
// certificates of the PEM file (as the fallback client does) instead of DoGet;
// "--claim-session-pools", first, keeps tunnels under wine as on Windows (a run through one
// server only).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "net/do_get.h"
#include "net/http_client.h"
#include "net/pem_reader.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "net/winhttp_transport_windows.h"
#endif

namespace {

// Sets an environment variable on either host; an empty value stays set, empty.
void SetEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

// Standard output as bytes: on Windows text mode would turn body line feeds into CR LF.
void BinaryStdout() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

void ClaimSessionPools() {
#ifdef _WIN32
  orvane::net::ClaimPerSessionWinHttpPools();
#endif
}

orvane::Result<std::unique_ptr<orvane::net::Response>> GetTrusting(const std::string& pemPath,
                                                                   const std::string& url) {
  std::ifstream in(pemPath, std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto pool = std::make_shared<orvane::net::RootPool>();
  orvane::net::AppendCertsFromPem(*pool, pem);
  orvane::net::TlsClientConfig config;
  config.rootCAs = pool;
  orvane::net::HttpClient client(config);
  return client.Get(url);
}

}  // namespace

int main(int argc, char** argv) {
  BinaryStdout();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--claim-session-pools") == 0) {
      ClaimSessionPools();
      continue;
    }
    if (std::strcmp(argv[i], "--env") == 0 && i + 1 < argc) {
      const std::string assignment = argv[++i];
      const size_t eq = assignment.find('=');
      SetEnv(assignment.substr(0, eq), assignment.substr(eq + 1));
      continue;
    }
    bool closeEarly = false;
    if (std::strcmp(argv[i], "--close-early") == 0 && i + 1 < argc) {
      closeEarly = true;
      ++i;
    }
    std::chrono::milliseconds stallLimit = orvane::net::kNoStallLimit;
    if (std::strcmp(argv[i], "--stall-limit") == 0 && i + 2 < argc) {
      stallLimit = std::chrono::milliseconds(std::atoi(argv[i + 1]));
      i += 2;
    }
    std::string roots;
    if (std::strcmp(argv[i], "--roots") == 0 && i + 2 < argc) {
      roots = argv[i + 1];
      i += 2;
    }
    std::printf("== %s\n", argv[i]);
    auto got =
        roots.empty() ? orvane::net::DoGet(argv[i], stallLimit) : GetTrusting(roots, argv[i]);
    if (got.error) {
      std::printf("error: %s\n", got.error.Message().c_str());
      continue;
    }
    std::printf("status %d\n", got.value->statusCode);
    for (const auto& [name, value] : got.value->header) {
      std::printf("field: %s: %s\n", name.c_str(), value.c_str());
    }
    std::string body;
    orvane::Error failure;
    char buffer[8192];
    while (true) {
      const orvane::ReadResult r = got.value->Read(buffer, closeEarly ? 1 : sizeof buffer);
      body.append(buffer, r.count);
      if (r.error) {
        failure = r.error;
        break;
      }
      if (r.count == 0 || closeEarly) break;
    }
    got.value->Close();
    std::printf("body %zu\n", body.size());
    std::fwrite(body.data(), 1, body.size(), stdout);
    std::printf("\n");
    if (failure) std::printf("read error: %s\n", failure.Message().c_str());
  }
  return 0;
}
