#include "net/usual_pem.h"

#include <optional>

#include "net/base64.h"

namespace orvane::net {
namespace {

constexpr std::string_view kBeginLine = "-----BEGIN CERTIFICATE-----\n";
constexpr std::string_view kEndLine = "-----END CERTIFICATE-----\n";
constexpr size_t kLineDigits = 64;

// One body line: base64 digits, a multiple of four, at most 64, padding only at its end.
// Appends the decoded bytes; false for any other line.
bool DecodeBodyLine(std::string_view line, size_t* padding, std::string& out) {
  if (line.empty() || line.size() > kLineDigits || line.size() % 4 != 0) return false;
  // The decoder passes over spaces and tabs, which the usual form never has.
  if (line.find_first_of(" \t\r") != std::string_view::npos) return false;
  const std::optional<std::string> bytes = DecodeBase64(line);
  if (!bytes) return false;
  out += *bytes;
  *padding = line.ends_with("==") ? 2 : line.ends_with('=') ? 1 : 0;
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
