/*
 * Serves an archive's bytes from an open file by absolute offset. Opening records the size once
 * and passes the descriptor to the source object, which closes it on destruction. Reads use pread,
 * which leaves the file position alone, so they may come in any order.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/byte_source.h"

namespace orvane::archive {

namespace {

class FileSource : public ByteSource {
 public:
  FileSource(std::string path, int fd, uint64_t size)
      : path_(std::move(path)), fd_(fd), size_(size) {}
  ~FileSource() override { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  uint64_t Size() const override { return size_; }
  FileIdentity Identity() const override { return IdentityOfOpenFile(fd_); }

  Result<size_t> ReadAt(uint64_t offset, unsigned char* buffer, size_t size) override {
    size_t done = 0;
    while (done < size) {
      // A larger offset would turn negative as off_t, so it counts as past the end.
      if (offset > static_cast<uint64_t>(INT64_MAX)) break;
      // pread may return fewer bytes than asked, so the loop goes on until the buffer is full or 0
      // marks the end.
      const ssize_t got = ::pread(fd_, buffer + done, size - done, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR) continue;
        return {done, FileOpError("read", path_, errno)};
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
      offset += static_cast<uint64_t>(got);
    }
    return {done, Error()};
  }

 private:
  std::string path_;
  int fd_;
  uint64_t size_;
};

}  // namespace

Result<std::unique_ptr<ByteSource>> OpenFileSource(const std::string& path) {
  if (Error refused = RefuseNulPath("open", path)) return {nullptr, refused};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {nullptr, FileOpError("open", path, errno)};
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    // Saved first because close may overwrite errno.
    const int saved = errno;
    ::close(fd);
    return {nullptr, FileOpError("open", path, saved)};
  }
  // A read-only open succeeds on a directory, so it is refused here.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return {nullptr, FileOpError("read", path, EISDIR)};
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return {std::make_unique<FileSource>(path, fd, static_cast<uint64_t>(info.st_size)), Error()};
}

}  // namespace orvane::archive
