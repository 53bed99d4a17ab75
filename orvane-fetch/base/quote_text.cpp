#include "base/quote_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace orvane {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

constexpr CodePointRange kUnprintable[] = {
#include "base/unprintable_ranges.inc"
};

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(kHexDigits[(value >> shift) & 0xF]);
  }
}

// Decodes one UTF-8 sequence at the start of `text`. Overlong forms, surrogates, code points
// above U+10FFFF and truncated sequences are invalid: then `length` is 0.
char32_t DecodeOne(std::string_view text, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  length = 0;
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  std::size_t need = 0;
  char32_t codePoint = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2, codePoint = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3, codePoint = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4, codePoint = lead & 0x07, lowest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < need) return 0;
  for (std::size_t i = 1; i < need; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(i) & 0x3F);
  }
  if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  length = need;
  return codePoint;
}

void AppendEscaped(std::string& out, char32_t codePoint) {
  switch (codePoint) {
    case U'\a':
      out += "\\a";
      return;
    case U'\b':
      out += "\\b";
      return;
    case U'\f':
      out += "\\f";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (codePoint < 0x80) {
    out += "\\x";
    AppendHex(out, codePoint, 2);
  } else if (codePoint < 0x10000) {
    out += "\\u";
    AppendHex(out, codePoint, 4);
  } else {
    out += "\\U";
    AppendHex(out, codePoint, 8);
  }
}

}  // namespace

bool IsPrintableCodePoint(char32_t codePoint) {
  const auto* end = std::end(kUnprintable);
  const auto* range = std::upper_bound(
      std::begin(kUnprintable), end, codePoint,
      [](char32_t value, const CodePointRange& candidate) { return value < candidate.first; });
  if (range == std::begin(kUnprintable)) return true;
  --range;
  return codePoint > range->last;
}

std::string QuoteText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  while (!text.empty()) {
    std::size_t length = 0;
    const char32_t codePoint = DecodeOne(text, length);
    if (length == 0) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    if (codePoint == U'"' || codePoint == U'\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(codePoint));
    } else if (IsPrintableCodePoint(codePoint)) {
      out.append(text.substr(0, length));
    } else {
      AppendEscaped(out, codePoint);
    }
    text.remove_prefix(length);
  }
  out.push_back('"');
  return out;
}

}  // namespace orvane
