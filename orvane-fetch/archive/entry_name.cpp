#include "archive/entry_name.h"

#include "base/path.h"

namespace orvane::archive {

bool IsUnsafeEntryName(std::string_view name, bool backslashSeparates) {
  if (!name.empty() && name.front() == '/') return true;
  if (name.find('\0') != std::string_view::npos) return true;
  if (backslashSeparates && name.find_first_of("\\:") != std::string_view::npos) return true;
  const std::string cleaned = CleanPath(name);
  return cleaned == ".." || cleaned.starts_with("../");
}

std::string QuoteName(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "\"";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte < 0x20 || byte >= 0x7f) {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xf];
    } else {
      text += c;
    }
  }
  text += '"';
  return text;
}

}  // namespace orvane::archive
