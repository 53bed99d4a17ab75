#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file.h"
#include "base/path.h"

namespace orvane {

Result<OutputFile> OutputFile::Create(std::string path) {
  if (Error refused = RefuseNulPath("open", path)) return {OutputFile(), refused};
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return {OutputFile(), FileOpError("open", path, errno)};
  OutputFile file;
  file.path_ = std::move(path);
  file.handle_ = fd;
  return {std::move(file), Error()};
}

FileIdentity IdentityOfOpenFile(std::intptr_t handle) {
  struct stat info;
  if (handle < 0 || ::fstat(static_cast<int>(handle), &info) != 0) return {};
  return {true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

Error OutputFile::Write(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(static_cast<int>(handle_), data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return FileOpError("write", path_, errno);
    }
    // write may take fewer bytes than asked; the next round continues after those it took.
    data += written;
    size -= static_cast<size_t>(written);
  }
  return Error();
}

void OutputFile::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  // Resetting the handle makes a second Close harmless.
  handle_ = -1;
}

bool PathExists(const std::string& path) {
  if (RefuseNulPath("stat", path)) return false;
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

Error MakeDirectories(const std::string& path) {
  if (Error refused = RefuseNulPath("mkdir", path)) return refused;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Error();
    return FileOpError("mkdir", path, ENOTDIR);
  }
  // Make the parent chain first, then this directory.
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const size_t slash = path.rfind('/', end - 1);
  if (slash != std::string::npos && slash > 0) {
    const Error parent = MakeDirectories(path.substr(0, slash));
    if (parent) return parent;
  }
  if (::mkdir(path.c_str(), 0777) != 0) {
    const int saved = errno;
    // Lost a race, or the name ends in "/." and so on: fine when a directory now stands there.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Error();
    return FileOpError("mkdir", path, saved);
  }
  return Error();
}

Result<std::string> ReadWholeFile(const std::string& path) {
  if (Error refused = RefuseNulPath("open", path)) return {"", refused};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {"", FileOpError("open", path, errno)};
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd);
      return {"", FileOpError("read", path, saved)};
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return {std::move(content), Error()};
}

Error RemoveFile(const std::string& path) {
  if (Error refused = RefuseNulPath("remove", path)) return refused;
  if (::unlink(path.c_str()) != 0) return FileOpError("remove", path, errno);
  return Error();
}

}  // namespace orvane
