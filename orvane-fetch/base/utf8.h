#pragma once
// UTF-8, the tool's text encoding: the one decoder behind every reader of UTF-8 (the quoter, the
// UTF-16 conversion, the JSON reader), so that all of them take and refuse the same bytes, and
// the encoder.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// A scalar value and the length of the sequence that encodes it; length 0 when there is none.
struct Utf8Sequence {
  char32_t codePoint = 0;
  std::size_t length = 0;
};

// The sequence at the start of `text`. None when `text` is empty or its first byte begins no
// valid sequence: a continuation byte, an overlong form, an encoded surrogate, a value past
// U+10FFFF or a sequence cut short.
Utf8Sequence DecodeUtf8(std::string_view text);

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
