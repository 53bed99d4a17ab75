#pragma once
// Small pieces shared by the Windows side of the tool (include from *_windows.cpp only): an
// owned HANDLE, UTF-8 <-> wide text for API calls, and the system's message for an error code
// in the tool's lower-case form.

// Keeps windows.h from defining min and max over std::min and std::max.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.h"

namespace orvane::windows {

// Closes its handle when it goes out of scope.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept;
  ~OwnedHandle() { Reset(); }

  // CreateFileW's failure value and a null handle both count as none.
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE Release();
  void Reset();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// UTF-8 to wide text; bytes outside valid UTF-8 become U+FFFD.
std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view text);
// A path as the file API is to get it: made full against the working directory as the system
// would (GetFullPathNameW), in its extended-length form (base/long_path.h), so that no length
// limit applies. Error texts keep the path as the user wrote it.
std::wstring FileApiPath(std::string_view path);
// Bytes to wide text one to one, each byte keeping its value: for the texts handed to WinHTTP
// and Schannel as they stand (host names, request targets, header fields), ASCII in practice.
std::wstring WidenBytes(std::string_view bytes);
// The reverse of WidenBytes: each unit up to 0xFF becomes the byte of its value; a unit above
// (which WinHTTP should never hand back for bytes it read) is written in UTF-8.
std::string NarrowBytes(std::wstring_view text);

// The value of an environment variable; empty when it is unset.
std::string EnvironmentValue(const wchar_t* name);

// True when `path` names an existing directory.
bool IsDirectory(const std::wstring& path);

// FormatMessageW's text for `code`, as the POSIX side shows strerror: lower case, without the
// final full stop and newline ("the system cannot find the path specified").
std::string SystemMessage(DWORD code);

// word + " " + path + ": " + SystemMessage(code).
Error FileOpError(std::string_view word, std::string_view path, DWORD code);

}  // namespace orvane::windows
