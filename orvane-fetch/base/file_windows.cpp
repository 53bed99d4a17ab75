#include <string_view>

#include "base/file.h"
#include "base/windows_api_windows.h"

namespace orvane {

namespace {

// The fixed message where the system's own would not say what is wrong.
constexpr std::string_view kIsADirectory = "is a directory";
constexpr std::string_view kIsADevice = "is a device, not a file";

// WriteFile and ReadFile count in DWORDs; larger requests go in pieces.
constexpr DWORD kMaxPiece = 1u << 30;

HANDLE AsHandle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// The length of the prefix that names a drive, a share or the root ("C:", "C:\", "\",
// "\\server\share\"): it is never made, only what lies below it.
size_t RootLength(std::string_view path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t end = 2;
    for (int part = 0; part < 2 && end < path.size(); ++part) {
      while (end < path.size() && !IsSeparator(path[end])) ++end;
      if (end < path.size()) ++end;
    }
    return end;
  }
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

Result<OutputFile> OutputFile::Create(std::string path) {
  if (Error refused = RefuseNulPath("open", path)) return {OutputFile(), refused};
  const std::wstring wide = windows::FileApiPath(path);
  // No security attributes: child processes do not inherit the handle.
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // The system says only "access is denied" for a directory in the way.
    if (windows::IsDirectory(wide)) return {OutputFile(), FileOpError("open", path, kIsADirectory)};
    return {OutputFile(), windows::FileOpError("open", path, code)};
  }
  OutputFile file;
  file.path_ = std::move(path);
  file.handle_ = reinterpret_cast<std::intptr_t>(handle);
  // Names such as NUL, CON or COM1 open a device in every directory: what was written would be
  // lost, or shown, while the caller believes it is in a file.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    return {OutputFile(), FileOpError("open", file.path_, kIsADevice)};
  }
  return {std::move(file), Error()};
}

Error OutputFile::Write(const char* data, size_t size) {
  while (size > 0) {
    const DWORD piece = size < kMaxPiece ? static_cast<DWORD>(size) : kMaxPiece;
    DWORD written = 0;
    if (!::WriteFile(AsHandle(handle_), data, piece, &written, nullptr)) {
      return windows::FileOpError("write", path_, ::GetLastError());
    }
    if (written == 0) return windows::FileOpError("write", path_, ERROR_WRITE_FAULT);
    data += written;
    size -= written;
  }
  return Error();
}

FileIdentity IdentityOfOpenFile(std::intptr_t handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == -1 || !::GetFileInformationByHandle(AsHandle(handle), &info)) return {};
  return {true, info.dwVolumeSerialNumber,
          (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

void OutputFile::Close() {
  if (handle_ != -1) ::CloseHandle(AsHandle(handle_));
  handle_ = -1;
}

bool PathExists(const std::string& path) {
  if (RefuseNulPath("stat", path)) return false;
  return ::GetFileAttributesW(windows::FileApiPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Error MakeDirectories(const std::string& path) {
  if (Error refused = RefuseNulPath("mkdir", path)) return refused;
  const std::wstring wide = windows::FileApiPath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Error();
    return windows::FileOpError("mkdir", path, ERROR_ALREADY_EXISTS);
  }
  // Make the parent chain first, then this directory; a drive or share is not made.
  const size_t root = RootLength(path);
  size_t end = path.size();
  while (end > root && IsSeparator(path[end - 1])) --end;
  size_t separator = end;
  while (separator > root && !IsSeparator(path[separator - 1])) --separator;
  if (separator > root) {
    const Error parent = MakeDirectories(path.substr(0, separator - 1));
    if (parent) return parent;
  }
  if (!::CreateDirectoryW(wide.c_str(), nullptr)) {
    const DWORD code = ::GetLastError();
    // Lost a race, or the name ends in "\." and so on: fine when a directory now stands there.
    if (windows::IsDirectory(wide)) return Error();
    return windows::FileOpError("mkdir", path, code);
  }
  return Error();
}

Result<std::string> ReadWholeFile(const std::string& path) {
  if (Error refused = RefuseNulPath("open", path)) return {"", refused};
  const std::wstring wide = windows::FileApiPath(path);
  const windows::OwnedHandle file(::CreateFileW(
      wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD code = ::GetLastError();
    if (windows::IsDirectory(wide)) return {"", FileOpError("read", path, kIsADirectory)};
    return {"", windows::FileOpError("open", path, code)};
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      return {"", windows::FileOpError("read", path, ::GetLastError())};
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  return {std::move(content), Error()};
}

Error RemoveFile(const std::string& path) {
  if (Error refused = RefuseNulPath("remove", path)) return refused;
  if (!::DeleteFileW(windows::FileApiPath(path).c_str())) {
    return windows::FileOpError("remove", path, ::GetLastError());
  }
  return Error();
}

}  // namespace orvane
