/*
 * Opens a file through the Win32 API and serves it as a ByteSource of random-access reads.
 * OpenFileSource does the checks that can fail (path, open, size) before it builds a FileSource,
 * so a constructed object already holds a valid handle and a size. ReadAt then works from that
 * handle alone, and the path is kept for error messages.
 */
#include "archive/byte_source.h"
#include "base/windows_api_windows.h"

namespace orvane::archive {

namespace {

// ReadFile counts in a DWORD, so larger requests are split: 2.5 GiB is read as 1 GiB, 1 GiB and
// 0.5 GiB.
constexpr DWORD kMaxPiece = 1u << 30;

class FileSource : public ByteSource {
 public:
  FileSource(std::string path, windows::OwnedHandle file, uint64_t size)
      : path_(std::move(path)), file_(std::move(file)), size_(size) {}

  uint64_t Size() const override { return size_; }
  FileIdentity Identity() const override {
    return IdentityOfOpenFile(reinterpret_cast<std::intptr_t>(file_.get()));
  }

  // Each read names its own offset, as pread does, so reads need no shared file position.
  Result<size_t> ReadAt(uint64_t offset, unsigned char* buffer, size_t size) override {
    size_t done = 0;
    while (done < size) {
      const size_t left = size - done;
      const DWORD piece = left < kMaxPiece ? static_cast<DWORD>(left) : kMaxPiece;
      OVERLAPPED at = {};
      // The 64-bit offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
      at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD got = 0;
      if (!::ReadFile(file_.get(), buffer + done, piece, &got, &at)) {
        const DWORD code = ::GetLastError();
        // With an explicit offset, a read at or past the end fails with this code instead of
        // giving zero bytes. Both cases leave the loop as a short count without an error.
        if (code == ERROR_HANDLE_EOF) break;
        return {done, windows::FileOpError("read", path_, code)};
      }
      if (got == 0) break;
      done += got;
      offset += got;
    }
    return {done, Error()};
  }

 private:
  std::string path_;
  windows::OwnedHandle file_;
  uint64_t size_;
};

}  // namespace

Result<std::unique_ptr<ByteSource>> OpenFileSource(const std::string& path) {
  if (Error refused = RefuseNulPath("open", path)) return {nullptr, refused};
  const std::wstring wide = windows::FileApiPath(path);
  windows::OwnedHandle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) {
    // Saved at once, because a later API call may replace the thread's last error.
    const DWORD code = ::GetLastError();
    // A directory cannot be opened as a file here; the POSIX side fails on reading it.
    if (windows::IsDirectory(wide)) return {nullptr, FileOpError("read", path, "is a directory")};
    return {nullptr, windows::FileOpError("open", path, code)};
  }
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) {
    return {nullptr, windows::FileOpError("open", path, ::GetLastError())};
  }
  // The size is taken once here. Other processes may still write to the file, and Size() does not
  // follow them.
  return {std::make_unique<FileSource>(path, std::move(file), static_cast<uint64_t>(size.QuadPart)),
          Error()};
}

}  // namespace orvane::archive
