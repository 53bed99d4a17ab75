// A small program for tests that must run the net code in an environment of its own, such as a
// private mount namespace with another /etc/ssl/certs:
//   net_probe roots              the fallback root configuration: "error: TEXT" or
//                                "roots N" and one line of hex DER per certificate
//   net_probe roots-twice FILE   the same, then FILE is put at the fallback path (only on a
//                                private tmpfs) and it is asked for once more
#include <linux/magic.h>
#include <sys/vfs.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/file.h"
#include "net/fallback_roots.h"

namespace {

void PrintFallbackRoots() {
  const orvane::Result<orvane::net::TlsClientConfig> got = orvane::net::GetFallbackTLSConfig();
  if (got.error) {
    std::printf("error: %s\n", got.error.Message().c_str());
    return;
  }
  if (!got.value.rootCAs) {
    std::printf("no pool\n");
    return;
  }
  const auto& certs = got.value.rootCAs->Certificates();
  std::printf("roots %zu\n", certs.size());
  for (const std::string& der : certs) {
    for (unsigned char c : der) std::printf("%02x", c);
    std::printf("\n");
  }
}

// Writing under /etc is only ever done on a tmpfs of a private mount namespace.
bool CertDirIsTmpfs() {
  struct statfs info {};
  return ::statfs("/etc/ssl/certs", &info) == 0 && info.f_type == TMPFS_MAGIC;
}

int PutFallbackFile(const char* source) {
  if (!CertDirIsTmpfs()) {
    std::fprintf(stderr, "net_probe: /etc/ssl/certs is not a tmpfs; refusing to write there\n");
    return 2;
  }
  const orvane::Result<std::string> content = orvane::ReadWholeFile(source);
  if (content.error) {
    std::fprintf(stderr, "net_probe: %s\n", content.error.Message().c_str());
    return 2;
  }
  orvane::Result<orvane::OutputFile> out =
      orvane::OutputFile::Create(orvane::net::kFallbackCertFile);
  orvane::Error error = out.error;
  if (!error) error = out.value.Write(content.value.data(), content.value.size());
  if (error) {
    std::fprintf(stderr, "net_probe: %s\n", error.Message().c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "roots") == 0) {
    PrintFallbackRoots();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "roots-twice") == 0) {
    PrintFallbackRoots();
    if (const int rc = PutFallbackFile(argv[2]); rc != 0) return rc;
    PrintFallbackRoots();
    return 0;
  }
  std::fprintf(stderr, "usage: net_probe roots | roots-twice FILE\n");
  return 2;
}
