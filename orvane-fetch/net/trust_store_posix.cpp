/*
 * Fills OpenSSL stores with trusted certificates from two sources: PEM files on disk for the
 * process-wide set, and DER strings held in a pool. The disk path reads one bundle file, then each
 * listed folder, passing one record of visited files through both. Whatever cannot be opened or
 * parsed adds nothing and raises no error, so the count is what shows that the disk gave no
 * certificates.
 */
#include "net/trust_store.h"

#include <dirent.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvane::net {
namespace {

constexpr const char* kDefaultCertFile = "/etc/ssl/certs/ca-certificates.crt";
constexpr const char* kDefaultCertDir = "/etc/ssl/certs";

// Files already read, by device and inode: the certificate folder holds each certificate
// under its name and again under one or more hash links.
using SeenFiles = std::set<std::pair<dev_t, ino_t>>;

// Adds every certificate of a PEM file; the count of those added.
size_t LoadPemFile(X509_STORE* store, const std::string& path, SeenFiles& seen) {
  struct stat info {};
  // stat follows links, so a hash link yields its target's device and inode, and the next check
  // drops it if the target was read.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  if (!seen.emplace(info.st_dev, info.st_ino).second) return 0;
  BIO* bio = BIO_new_file(path.c_str(), "r");
  if (bio == nullptr) return 0;
  size_t added = 0;
  // Ends at the first null, be it the end of the file or a damaged block; certificates after a
  // damaged one are not read.
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  BIO_free(bio);
  return added;
}

size_t LoadDir(X509_STORE* store, const std::string& dir, SeenFiles& seen) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  size_t added = 0;
  for (const std::string& name : names) added += LoadPemFile(store, dir + "/" + name, seen);
  return added;
}

// Empty pieces are dropped: "/a::/b:" gives "/a" and "/b".
std::vector<std::string> SplitColons(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

const SystemRoots& GetSystemRoots() {
  static const SystemRoots roots = [] {
    SystemRoots made;
    made.store = X509_STORE_new();
    // Shared by the file and the folders: the default bundle lies inside the default folder and
    // would otherwise be read twice.
    SeenFiles seen;
    const char* file = std::getenv("SSL_CERT_FILE");
    made.count += LoadPemFile(made.store, file != nullptr ? file : kDefaultCertFile, seen);
    const char* dirs = std::getenv("SSL_CERT_DIR");
    for (const std::string& dir : SplitColons(dirs != nullptr ? dirs : kDefaultCertDir)) {
      made.count += LoadDir(made.store, dir, seen);
    }
    // The loaders end on an expected "no start line" error; keep it out of later reports.
    ERR_clear_error();
    return made;
  }();
  return roots;
}

X509StorePtr StoreFromPool(const RootPool& pool) {
  X509StorePtr store(X509_STORE_new());
  for (const std::string& der : pool.Certificates()) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    // d2i_X509 advances the pointer it is given, hence the separate `bytes`.
    X509* cert = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
    if (cert == nullptr) continue;
    X509_STORE_add_cert(store.get(), cert);
    X509_free(cert);
  }
  ERR_clear_error();
  return store;
}

}  // namespace orvane::net
