#include "base/file.h"

#include <utility>

// What the hosts share: the refusal of a path holding NUL, and the parts of OutputFile that do
// not touch the handle itself, which is -1 when there is none on either host; opening, writing
// and closing are each host's own.
namespace orvane {

Error RefuseNulPath(std::string_view word, std::string_view path) {
  if (path.find('\0') == std::string_view::npos) return Error();
  // The same text on every host: the one a POSIX system gives for such a path.
  return FileOpError(word, path, "invalid argument");
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_) {
  other.handle_ = -1;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

OutputFile::~OutputFile() {
  Close();
}

bool OutputFile::IsOpen() const {
  return handle_ != -1;
}

}  // namespace orvane
