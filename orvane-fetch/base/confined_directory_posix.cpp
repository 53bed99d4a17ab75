#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>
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
// O_EXCL: a new file is neither a link nor anything else that was there, so nothing is left to
// judge. A link in the place of a new file also fails with "file exists".
constexpr int kNewFileFlags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
// O_NONBLOCK keeps a FIFO or a device in the way from stopping the open; it is refused right
// after.
constexpr int kExistingFileFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
// Descriptors of the directories walked to, kept for the entries that follow; far below any
// usual limit on open files.
constexpr size_t kMaxKeptDirectories = 256;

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

// Where a walk to a directory ended.
struct Walked {
  int dir = -1;        // owned by the Host
  int error = 0;       // errno of the failure; 0 on success
  size_t reached = 0;  // the elements passed, the failing one included
  bool link = false;   // the failing element is a link
};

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

  // The directory of the first `count` elements, each missing one made on the way.
  Walked Directory(const std::vector<std::string>& elements, size_t count) {
    if (count == 0) return {root.get()};
    std::string name = JoinElements(elements, count);
    if (const auto kept = directories.find(name); kept != directories.end()) {
      return {kept->second.get()};
    }
    Walked walked;
    Descriptor current;
    for (size_t i = 0; i < count; ++i) {
      const int parent = i == 0 ? root.get() : current.get();
      const char* element = elements[i].c_str();
      walked.reached = i + 1;
      int fd = ::openat(parent, element, kDirectoryFlags);
      if (fd < 0 && errno == ENOENT) {
        // Something there already (from another maker, or a link to nothing): the open below
        // judges it.
        if (::mkdirat(parent, element, 0777) != 0 && errno != EEXIST) {
          walked.error = errno;
          return walked;
        }
        fd = ::openat(parent, element, kDirectoryFlags);
      }
      if (fd < 0) {
        walked.error = errno;
        walked.link = (errno == ENOTDIR || errno == ELOOP) && IsLinkAt(parent, element);
        return walked;
      }
      current = Descriptor(fd);
    }
    if (directories.size() >= kMaxKeptDirectories) directories.clear();
    walked.dir = current.get();
    directories.emplace(std::move(name), std::move(current));
    return walked;
  }

  Descriptor root;
  std::unordered_map<std::string, Descriptor> directories;
};

ConfinedDirectory::ConfinedDirectory(std::string path)
    : path_(std::move(path)), host_(std::make_unique<Host>()) {}

ConfinedDirectory::~ConfinedDirectory() = default;

Error ConfinedDirectory::OpenOnHost() {
  return host_->OpenRoot(path_);
}

ConfinedDirectory::Failure ConfinedDirectory::MakeDirectoriesOnHost(
    const std::vector<std::string>& elements) {
  const Walked walked = host_->Directory(elements, elements.size());
  if (walked.error == 0) return {};
  const std::string reached = PathJoin(path_, JoinElements(elements, walked.reached));
  if (walked.link) return Failure::Through(reached);
  return Failure::Of(FileOpError("mkdir", reached, walked.error));
}

ConfinedDirectory::Failure ConfinedDirectory::MakeFileOnHost(
    const std::vector<std::string>& elements, std::string outPath, const FileIdentity& keep,
    OutputFile& file) {
  const Walked walked = host_->Directory(elements, elements.size() - 1);
  if (walked.link) return Failure::Through(PathJoin(path_, JoinElements(elements, walked.reached)));
  if (walked.error != 0) return Failure::Of(FileOpError("open", outPath, walked.error));

  const char* last = elements.back().c_str();
  Descriptor opened(::openat(walked.dir, last, kNewFileFlags, 0666));
  if (!opened.valid()) {
    if (errno != EEXIST) return Failure::Of(FileOpError("open", outPath, errno));
    opened = Descriptor(::openat(walked.dir, last, kExistingFileFlags));
    if (!opened.valid()) {
      const int saved = errno;
      if (saved == ELOOP && IsLinkAt(walked.dir, last)) return Failure::Through(outPath);
      return Failure::Of(FileOpError("open", outPath, saved));
    }
    struct stat info;
    if (::fstat(opened.get(), &info) != 0) return Failure::Of(FileOpError("open", outPath, errno));
    if (!S_ISREG(info.st_mode)) {
      return Failure::Of(FileOpError("open", outPath, "not a regular file"));
    }
    const FileIdentity found{true, static_cast<uint64_t>(info.st_dev),
                             static_cast<uint64_t>(info.st_ino)};
    if (keep.known && found == keep) return Failure::Kept();
    if (::ftruncate(opened.get(), 0) != 0) return Failure::Of(FileOpError("open", outPath, errno));
  }
  file = OutputFile(std::move(outPath), opened.Release());
  return {};
}

}  // namespace orvane
