#include <string>

#include "base/long_path.h"
#include "base/windows_api_windows.h"

namespace orvane::windows {

std::wstring FileApiPath(std::string_view path) {
  std::wstring wide = Wide(path);
  // Already past the system's parsing: the call takes it as it stands, as before.
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\??\\")) return wide;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    // On a buffer too small the answer is the size needed, terminator included.
    const DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // Nothing to make full (an empty path, for one): the call then fails with the system's own
    // error for the path as it was written.
    if (length == 0) return wide;
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  const std::u16string extended = ExtendedLengthPath(std::u16string(full.begin(), full.end()));
  return std::wstring(extended.begin(), extended.end());
}

}  // namespace orvane::windows
