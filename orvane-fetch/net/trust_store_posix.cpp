#include "net/trust_store_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/split_list.h"
#include "net/certificate_der.h"
#include "net/usual_pem.h"

namespace orvane::net {
namespace {

constexpr const char* kDefaultCertFile = "/etc/ssl/certs/ca-certificates.crt";
constexpr const char* kDefaultCertDir = "/etc/ssl/certs";

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

struct X509NameFree {
  void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};
using X509NamePtr = std::unique_ptr<X509_NAME, X509NameFree>;

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

struct OpensslFree {
  void operator()(void* data) const { OPENSSL_free(data); }
};

X509Ptr ParseCertificate(std::string_view der) {
  if (der.size() > static_cast<size_t>(LONG_MAX)) return nullptr;
  // A certificate may be parsed during a handshake: its failure must not reach the TLS
  // failure report through the thread's error queue.
  ERR_set_mark();
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr cert(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
  ERR_pop_to_mark();
  return cert;
}

X509NamePtr ParseName(std::string_view der) {
  ERR_set_mark();
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
  X509NamePtr name(d2i_X509_NAME(nullptr, &bytes, static_cast<long>(der.size())));
  ERR_pop_to_mark();
  return name;
}

// The labels that OpenSSL's certificate reader takes, and a header that asks for nothing: any
// header line means encryption or is refused by that reader.
bool IsPlainCertificateBlock(const char* label, const char* header) {
  const std::string_view name = label;
  return (name == "CERTIFICATE" || name == "X509 CERTIFICATE") &&
         (header[0] == '\0' || header[0] == '\n');
}

// Calls `take` with the encoding of every certificate block that OpenSSL's PEM reader finds
// in `bio`, in order.
template <typename Take>
void ReadPemBlocks(BIO* bio, Take& take) {
  long lastFailureAt = -1;
  while (true) {
    char* label = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    if (PEM_read_bio(bio, &label, &header, &data, &length) != 1) {
      if (ERR_GET_REASON(ERR_peek_last_error()) == PEM_R_NO_START_LINE) break;
      // A damaged block is passed over, so that it hides none of the certificates after it.
      // The reader has gone past its BEGIN line at least; should it ever stand still, stop.
      const long at = BIO_tell(bio);
      if (at == lastFailureAt) break;
      lastFailureAt = at;
      continue;
    }
    const std::unique_ptr<char, OpensslFree> ownLabel(label);
    const std::unique_ptr<char, OpensslFree> ownHeader(header);
    const std::unique_ptr<unsigned char, OpensslFree> ownData(data);
    if (IsPlainCertificateBlock(label, header)) {
      take(std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)));
    }
  }
  ERR_clear_error();  // every text ends on "no start line"
}

// Past this a file is not read whole but streamed through OpenSSL's reader.
constexpr off_t kWholeFileLimit = 4 << 20;

// The first `size` bytes of a file, as `stat` gave its size: what is added later is not read.
bool ReadFilePrefix(const std::string& path, size_t size, std::string& text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text.resize(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, text.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(got);
  return true;
}

// Calls `take` with the encoding of every certificate block of a PEM file, in file order.
// `text` is room to read into.
template <typename Take>
void ReadCertificateBlocks(const std::string& path, off_t size, std::string& text, Take take) {
  if (size > kWholeFileLimit) {
    BioPtr bio(BIO_new_file(path.c_str(), "r"));
    if (bio) ReadPemBlocks(bio.get(), take);
    return;
  }
  if (!ReadFilePrefix(path, static_cast<size_t>(size), text)) return;
  std::vector<std::string> blocks;
  if (DecodeUsualPem(text, blocks)) {
    for (std::string& der : blocks) take(std::move(der));
    return;
  }
  BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  if (bio) ReadPemBlocks(bio.get(), take);
}

// The files to read, in order: the bundle, then every entry of each folder.
std::vector<std::string> SystemCertPaths() {
  const char* file = std::getenv("SSL_CERT_FILE");
  std::vector<std::string> paths{file != nullptr ? file : kDefaultCertFile};
  const char* dirs = std::getenv("SSL_CERT_DIR");
  for (const std::string_view item : SplitList(dirs != nullptr ? dirs : kDefaultCertDir, ':')) {
    if (item.empty()) continue;
    const std::string dir(item);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) continue;
    while (const dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") paths.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  return paths;
}

// One distinct certificate encoding, parsed only when a chain asks for a subject that it may
// carry: first its subject, then the whole certificate.
struct Candidate {
  const std::string* der = nullptr;  // owned by the index, never moved
  std::string_view subjectField;     // empty: not found by the walk
  std::optional<std::string> shape;  // none: the subject may have any shape
  X509NamePtr subject;
  X509Ptr cert;
  bool subjectTried = false;
  bool parsed = false;
  bool inStore = false;

  X509* Parsed() {
    if (!parsed) {
      parsed = true;
      cert = ParseCertificate(*der);
    }
    return cert.get();
  }

  // An encoding the walk does not follow, or whose name OpenSSL's parser would not take on
  // its own, is left to that parser whole.
  const X509_NAME* Subject() {
    if (!subjectTried) {
      subjectTried = true;
      if (!subjectField.empty()) subject = ParseName(subjectField);
      if (!subject && Parsed() != nullptr) {
        subject.reset(X509_NAME_dup(X509_get_subject_name(cert.get())));
      }
    }
    return subject.get();
  }
};

// Every distinct certificate of the system's files with its subject. A lookup of a subject
// parses the certificates that carry it and puts them into the store.
class SystemRootIndex {
 public:
  void ReadFiles(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
      struct stat info {};
      if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      if (!seen_.emplace(info.st_dev, info.st_ino).second) continue;
      ReadCertificateBlocks(path, info.st_size, text,
                            [this](std::string der) { Add(std::move(der)); });
    }
  }

  // Whether at least one of the encodings found is a certificate.
  bool AnyCertificate() {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (Candidate& candidate : candidates_) {
      if (candidate.Parsed() != nullptr) return true;
    }
    return false;
  }

  // Puts every certificate with this subject into `store`, each once; the first of them.
  X509* AddToStore(X509_STORE* store, const X509_NAME* subject) {
    std::optional<std::string> shape;
    const unsigned char* der = nullptr;
    size_t length = 0;
    if (X509_NAME_get0_der(subject, &der, &length) == 1) {
      shape = NameShape(std::string_view(reinterpret_cast<const char*>(der), length));
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    X509* first = nullptr;
    for (Candidate& candidate : candidates_) {
      if (shape && candidate.shape && *shape != *candidate.shape) continue;
      const X509_NAME* name = candidate.Subject();
      if (name == nullptr || X509_NAME_cmp(name, subject) != 0) continue;
      X509* cert = candidate.Parsed();
      if (cert == nullptr) continue;
      if (!candidate.inStore) {
        ERR_set_mark();
        candidate.inStore = X509_STORE_add_cert(store, cert) == 1;
        ERR_pop_to_mark();
      }
      if (first == nullptr) first = cert;
    }
    return first;
  }

 private:
  // Each encoding once, as the bundle and the folder hold the same certificates.
  void Add(std::string der) {
    const auto [at, fresh] = encodings_.insert(std::move(der));
    if (!fresh) return;
    Candidate candidate;
    candidate.der = &*at;
    if (const std::optional<std::string_view> field = SubjectField(*at)) {
      candidate.subjectField = *field;
      candidate.shape = NameShape(*field);
    }
    candidates_.push_back(std::move(candidate));
  }

  // Files already read, by device and inode: the certificate folder holds each certificate
  // under its name and again under one or more hash links.
  std::set<std::pair<dev_t, ino_t>> seen_;
  std::unordered_set<std::string> encodings_;  // its nodes stay where they are
  std::vector<Candidate> candidates_;
  std::mutex mutex_;  // lookups may come from more than one thread
};

// The store asks its lookup for a subject that it does not hold yet. What it gets back it
// treats as borrowed, as from its built-in lookups: the index keeps its own reference.
int LookUpSubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
                  X509_OBJECT* ret) {
  if (type != X509_LU_X509) return 0;
  auto* index = static_cast<SystemRootIndex*>(X509_LOOKUP_get_method_data(lookup));
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  if (index == nullptr || store == nullptr) return 0;
  X509* cert = index->AddToStore(store, name);
  if (cert == nullptr || X509_OBJECT_set1_X509(ret, cert) != 1) return 0;
  X509_free(cert);  // the reference that set1 took
  return 1;
}

// A store whose only lookup is the index; the index keeps what it adds for the process.
X509_STORE* NewIndexStore(SystemRootIndex& index) {
  static X509_LOOKUP_METHOD* const method = [] {
    X509_LOOKUP_METHOD* made = X509_LOOKUP_meth_new("orvane-fetch system roots");
    if (made != nullptr) X509_LOOKUP_meth_set_get_by_subject(made, &LookUpSubject);
    return made;
  }();
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr || method == nullptr) return store;
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store, method);
  if (lookup != nullptr) X509_LOOKUP_set_method_data(lookup, &index);
  return store;
}

}  // namespace

const SystemRoots& GetSystemRoots() {
  static SystemRootIndex index;  // read by the store's lookup for the rest of the process
  static const SystemRoots roots = [] {
    index.ReadFiles(SystemCertPaths());
    SystemRoots made;
    made.store = NewIndexStore(index);
    made.empty = made.store == nullptr || !index.AnyCertificate();
    return made;
  }();
  return roots;
}

X509StorePtr StoreFromPool(const RootPool& pool) {
  X509StorePtr store(X509_STORE_new());
  for (const std::string& der : pool.Certificates()) {
    if (X509Ptr cert = ParseCertificate(der)) X509_STORE_add_cert(store.get(), cert.get());
  }
  ERR_clear_error();
  return store;
}

}  // namespace orvane::net
