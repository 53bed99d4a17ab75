#include "net/base64.h"

#include <algorithm>
#include <cstdint>

namespace orvane::net {
namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// -1 for a character outside the alphabet.
int DigitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string EncodeBase64(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t at = 0; at < data.size(); at += 3) {
    const size_t taken = std::min<size_t>(3, data.size() - at);
    std::uint32_t group = 0;
    for (size_t i = 0; i < 3; ++i) {
      group = (group << 8) | (i < taken ? static_cast<unsigned char>(data[at + i]) : 0);
    }
    // `taken` bytes fill `taken` + 1 digits; padding stands for the rest.
    for (size_t i = 0; i < 4; ++i) {
      out += i <= taken ? kDigits[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
  }
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string out;
  std::uint32_t group = 0;
  size_t digits = 0;  // of the current group, padding included
  size_t padding = 0;
  for (const char c : text) {
    if (IsSkipped(c)) continue;
    int value = 0;
    if (c == '=') {
      if (++padding > 2) return std::nullopt;
    } else if (padding > 0 || (value = DigitValue(c)) < 0) {
      return std::nullopt;
    }
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (++digits < 4) continue;
    out += static_cast<char>(group >> 16);
    out += static_cast<char>((group >> 8) & 0xFF);
    out += static_cast<char>(group & 0xFF);
    group = 0;
    digits = 0;
  }
  if (digits != 0) return std::nullopt;
  out.resize(out.size() - std::min(padding, out.size()));
  return out;
}

}  // namespace orvane::net
