#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "base/confined_directory.h"
#include "base/path.h"

// Every element is opened from the descriptor of the one before it, with O_NOFOLLOW, so there
// is no moment between a test of an element and its use in which a link could take its place.
namespace orvane {

namespace {

// Closes its descriptor when it goes out of scope.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// A link in the place of a directory fails as "not a directory" (or "too many levels of
// symbolic links"), like a file would; IsLinkAt tells the two apart for the error.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Without O_TRUNC: the caller decides whether the file may be changed. O_NONBLOCK keeps a FIFO or
// a device in the way from stopping the open; it is refused right after.
constexpr int kFileFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

bool IsLinkAt(int dir, const std::string& element) {
  struct stat info;
  return ::fstatat(dir, element.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

std::string JoinElements(const std::vector<std::string>& elements, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += '/';
    text += elements[i];
  }
  return text;
}

// The directory of the first `count` elements below `root`, each missing one made on the way.
struct Walked {
  Descriptor dir;
  int error = 0;       // errno of the failure; 0 on success
  size_t reached = 0;  // the elements passed, the failing one included
  bool link = false;   // the failing element is a link
};

Walked WalkDirectories(int root, const std::vector<std::string>& elements, size_t count) {
  Walked walked;
  walked.dir = Descriptor(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (!walked.dir.valid()) walked.error = errno;
  for (size_t i = 0; i < count && walked.error == 0; ++i) {
    const char* element = elements[i].c_str();
    walked.reached = i + 1;
    int fd = ::openat(walked.dir.get(), element, kDirectoryFlags);
    if (fd < 0 && errno == ENOENT) {
      // Lost a race with another maker: fine, the open below judges what stands there now.
      if (::mkdirat(walked.dir.get(), element, 0777) != 0 && errno != EEXIST) {
        walked.error = errno;
        break;
      }
      fd = ::openat(walked.dir.get(), element, kDirectoryFlags);
    }
    if (fd < 0) {
      walked.error = errno;
      walked.link = (errno == ENOTDIR || errno == ELOOP) && IsLinkAt(walked.dir.get(), element);
      break;
    }
    walked.dir = Descriptor(fd);
  }
  return walked;
}

}  // namespace

class ConfinedDirectory::Host {
 public:
  // The directory itself is opened following links, as its own path may hold them.
  Error OpenRoot(const std::string& path) {
    if (root.valid()) return Error();
    const std::string dir = CleanPath(path);
    if (Error refused = RefuseNulPath("open", dir)) return refused;
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      if (Error made = orvane::MakeDirectories(dir)) return made;
      fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return FileOpError("open", dir, errno);
    }
    root = Descriptor(fd);
    return Error();
  }

  Descriptor root;
  // The directory of the last file opened, as most archives hold runs of files in one folder.
  std::string cachedName;
  Descriptor cached;
};

ConfinedDirectory::ConfinedDirectory(std::string path)
    : path_(std::move(path)), host_(std::make_unique<Host>()) {}

ConfinedDirectory::~ConfinedDirectory() = default;

std::string_view ConfinedDirectory::LinkNoun() {
  return "symbolic link";
}

ConfinedDirectory::Failure ConfinedDirectory::MakeDirectories(std::string_view name) {
  const Result<std::vector<std::string>> split = Elements("mkdir", name);
  if (split.error) return {split.error, ""};
  const std::vector<std::string>& elements = split.value;
  if (Error e = host_->OpenRoot(path_)) return {e, ""};
  Walked walked = WalkDirectories(host_->root.get(), elements, elements.size());
  if (walked.error != 0) {
    const std::string reached = PathJoin(path_, JoinElements(elements, walked.reached));
    if (walked.link) return {Error(), reached};
    return {FileOpError("mkdir", reached, walked.error), ""};
  }
  host_->cachedName = JoinElements(elements, elements.size());
  host_->cached = std::move(walked.dir);
  return {};
}

ConfinedDirectory::Failure ConfinedDirectory::OpenFile(std::string_view name, OutputFile& file) {
  std::string outPath = PathJoin(path_, name);
  const Result<std::vector<std::string>> split = Elements("open", name);
  if (split.error) return {split.error, ""};
  const std::vector<std::string>& elements = split.value;
  if (elements.empty()) return {FileOpError("open", outPath, EISDIR), ""};
  if (Error e = host_->OpenRoot(path_)) return {e, ""};
  const std::string parentName = JoinElements(elements, elements.size() - 1);
  if (!host_->cached.valid() || host_->cachedName != parentName) {
    Walked walked = WalkDirectories(host_->root.get(), elements, elements.size() - 1);
    if (walked.error != 0) {
      if (walked.link) return {Error(), PathJoin(path_, JoinElements(elements, walked.reached))};
      return {FileOpError("open", outPath, walked.error), ""};
    }
    host_->cachedName = parentName;
    host_->cached = std::move(walked.dir);
  }
  const int parent = host_->cached.get();
  const std::string& last = elements.back();
  Descriptor opened(::openat(parent, last.c_str(), kFileFlags, 0666));
  if (!opened.valid()) {
    const int saved = errno;
    if (saved == ELOOP && IsLinkAt(parent, last)) return {Error(), outPath};
    return {FileOpError("open", outPath, saved), ""};
  }
  struct stat info;
  if (::fstat(opened.get(), &info) != 0) return {FileOpError("open", outPath, errno), ""};
  if (!S_ISREG(info.st_mode)) return {FileOpError("open", outPath, "not a regular file"), ""};
  file = OutputFile(std::move(outPath), opened.Release());
  return {};
}

}  // namespace orvane
