#include "base/windows_api_windows.h"

#include <vector>

#include "base/ascii_case.h"
#include "base/utf8.h"
#include "base/wide_text.h"

namespace orvane::windows {

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept {
  if (this != &other) {
    Reset();
    handle_ = other.Release();
  }
  return *this;
}

HANDLE OwnedHandle::Release() {
  const HANDLE handle = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  return handle;
}

void OwnedHandle::Reset() {
  if (valid()) ::CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

std::wstring Wide(std::string_view text) {
  const std::u16string units = Utf16FromUtf8(text);
  return std::wstring(units.begin(), units.end());
}

std::wstring WidenBytes(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

std::string NarrowBytes(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (const wchar_t unit : text) {
    const auto value = static_cast<char32_t>(unit);
    if (value < 0x100) {
      out += static_cast<char>(value);
    } else {
      AppendUtf8(out, value);
    }
  }
  return out;
}

std::string Utf8(std::wstring_view text) {
  return Utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

std::string EnvironmentValue(const wchar_t* name) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    const DWORD size =
        ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size == 0) return "";
    // On a buffer too small the answer is the size needed, terminator included.
    if (size < buffer.size()) return Utf8(std::wstring_view(buffer.data(), size));
    buffer.resize(size);
  }
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length > 0 && buffer != nullptr) message = Utf8(std::wstring_view(buffer, length));
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  if (message.empty()) return "system error " + std::to_string(code);
  return AsciiLower(message);
}

Error FileOpError(std::string_view word, std::string_view path, DWORD code) {
  return orvane::FileOpError(word, path, SystemMessage(code));
}

}  // namespace orvane::windows
