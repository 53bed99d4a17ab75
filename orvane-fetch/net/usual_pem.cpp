#include "net/usual_pem.h"

#include <array>
#include <cstdint>

namespace orvane::net {
namespace {

constexpr std::string_view kBeginLine = "-----BEGIN CERTIFICATE-----\n";
constexpr std::string_view kEndLine = "-----END CERTIFICATE-----\n";
constexpr size_t kLineDigits = 64;

constexpr std::array<signed char, 256> kBase64Values = [] {
  std::array<signed char, 256> values{};
  values.fill(-1);
  constexpr std::string_view digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < digits.size(); ++i) {
    values[static_cast<unsigned char>(digits[i])] = static_cast<signed char>(i);
  }
  return values;
}();

// One body line: base64 digits, a multiple of four, at most 64, padding only at its end.
// Appends the decoded bytes; false for any other line.
bool DecodeBodyLine(std::string_view line, size_t* padding, std::string& out) {
  if (line.empty() || line.size() > kLineDigits || line.size() % 4 != 0) return false;
  size_t pad = 0;
  while (pad < 2 && line[line.size() - 1 - pad] == '=') ++pad;
  const auto value = [&](size_t i) {
    return static_cast<int>(kBase64Values[static_cast<unsigned char>(line[i])]);
  };
  std::array<char, kLineDigits / 4 * 3> bytes;
  char* to = bytes.data();
  int check = 0;  // negative once a character is no digit
  for (size_t at = 0; at < line.size(); at += 4) {
    const bool last = at + 4 == line.size();
    const int a = value(at);
    const int b = value(at + 1);
    const int c = last && pad == 2 ? 0 : value(at + 2);
    const int d = last && pad > 0 ? 0 : value(at + 3);
    check |= a | b | c | d;
    const auto quad = static_cast<uint32_t>(a << 18 | b << 12 | c << 6 | d);
    *to++ = static_cast<char>(quad >> 16);
    *to++ = static_cast<char>((quad >> 8) & 0xff);
    *to++ = static_cast<char>(quad & 0xff);
  }
  if (check < 0) return false;
  out.append(bytes.data(), static_cast<size_t>(to - bytes.data()) - pad);
  *padding = pad;
  return true;
}

}  // namespace

bool DecodeUsualPem(std::string_view text, std::vector<std::string>& blocks) {
  std::vector<std::string> found;
  while (!text.empty()) {
    if (!text.starts_with(kBeginLine)) return false;
    text.remove_prefix(kBeginLine.size());
    std::string der;
    bool ended = false;  // a short or padded line was the last one
    do {
      const size_t eol = text.find('\n');
      if (ended || eol == std::string_view::npos) return false;
      size_t padding = 0;
      if (!DecodeBodyLine(text.substr(0, eol), &padding, der)) return false;
      ended = eol < kLineDigits || padding > 0;
      text.remove_prefix(eol + 1);
    } while (!text.starts_with(kEndLine));
    text.remove_prefix(kEndLine.size());
    found.push_back(std::move(der));
  }
  for (std::string& der : found) blocks.push_back(std::move(der));
  return true;
}

}  // namespace orvane::net
