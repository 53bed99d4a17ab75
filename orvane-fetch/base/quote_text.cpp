#include "base/quote_text.h"

#include <algorithm>
#include <iterator>

#include "base/utf8.h"

namespace orvane {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

constexpr CodePointRange kUnprintable[] = {
#include "base/unprintable_ranges.inc"
};

bool IsAsciiControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  AppendHex(out, byte, 2);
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
    AppendByteEscape(out, static_cast<unsigned char>(codePoint));
  } else if (codePoint < 0x10000) {
    out += "\\u";
    AppendHex(out, codePoint, 4);
  } else {
    out += "\\U";
    AppendHex(out, codePoint, 8);
  }
}

// `codePoint` as it stands inside a text quoted with `quote`.
void AppendQuotedCodePoint(std::string& out, char32_t codePoint, char32_t quote) {
  if (codePoint == quote || codePoint == U'\\') {
    out += '\\';
    out += static_cast<char>(codePoint);
  } else if (IsPrintableCodePoint(codePoint)) {
    AppendUtf8(out, codePoint);
  } else {
    AppendEscaped(out, codePoint);
  }
}

}  // namespace

void AppendHex(std::string& out, std::uint32_t value, int digits, HexCase letters) {
  const char* hexDigits = letters == HexCase::kLower ? "0123456789abcdef" : "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out += hexDigits[(value >> shift) & 0xF];
  }
}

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
  out += '"';
  while (!text.empty()) {
    const Utf8Sequence sequence = DecodeUtf8(text);
    if (sequence.length == 0) {
      AppendByteEscape(out, static_cast<unsigned char>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    AppendQuotedCodePoint(out, sequence.codePoint, U'"');
    text.remove_prefix(sequence.length);
  }
  out += '"';
  return out;
}

std::string QuoteCodePoint(char32_t codePoint) {
  std::string out = "'";
  AppendQuotedCodePoint(out, codePoint, U'\'');
  out += '\'';
  return out;
}

std::string QuoteBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (IsAsciiControl(byte) || byte >= 0x80) {
      AppendByteEscape(out, byte);
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string EscapeControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsAsciiControl(byte)) {
      AppendByteEscape(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace orvane
