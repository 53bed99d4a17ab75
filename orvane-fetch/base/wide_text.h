#pragma once
// Conversions between the tool's UTF-8 text and the UTF-16 that Windows names files and
// arguments in. Written by hand so that broken input turns out the same on every host.

#include <string>
#include <string_view>

namespace orvane {

// Each byte that does not belong to a valid UTF-8 sequence (stray continuation bytes, cut-off or
// overlong sequences, encoded surrogates, values past U+10FFFF) becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);

// An unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// Appends the UTF-8 form of `codePoint`, which the caller has checked to be a scalar value
// (at most U+10FFFF, no surrogate). Inline: the JSON reader calls it for each escape it decodes.
inline void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace orvane
