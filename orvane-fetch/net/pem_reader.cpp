#include "net/pem_reader.h"

#include <optional>
#include <string>

#include "net/base64.h"
#include "net/certificate_check.h"

namespace orvane::net {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";
constexpr size_t kNone = std::string_view::npos;

// The text scanned line by line; every position handed around is the start of a line.
class PemScanner {
 public:
  explicit PemScanner(std::string_view text) : text_(text) {}

  // The line starting at `pos`, without its line feed, and the start of the line after it.
  std::string_view Line(size_t pos, size_t* next) const {
    const size_t eol = text_.find('\n', pos);
    if (eol == kNone) {
      *next = text_.size();
      return text_.substr(pos);
    }
    *next = eol + 1;
    return text_.substr(pos, eol - pos);
  }

  // The first line at or after `pos` that opens with `prefix`.
  size_t FindLineOpening(size_t pos, std::string_view prefix) const {
    if (text_.substr(pos).starts_with(prefix)) return pos;
    std::string marker = "\n";
    marker += prefix;
    const size_t found = text_.find(marker, pos);
    return found == kNone ? kNone : found + 1;
  }

  // The END line that closes a block whose body starts at `pos`. Remembers its last answer: a
  // text full of BEGIN lines without an END would otherwise be searched to its end once per
  // BEGIN line.
  size_t FindEndLine(size_t pos) {
    if (endSearched_ && pos >= endSearchFrom_ && (endFound_ == kNone || endFound_ >= pos)) {
      return endFound_;
    }
    endSearched_ = true;
    endSearchFrom_ = pos;
    endFound_ = FindLineOpening(pos, kEnd);
    return endFound_;
  }

 private:
  std::string_view text_;
  bool endSearched_ = false;
  size_t endSearchFrom_ = 0;
  size_t endFound_ = kNone;
};

std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace

bool AppendCertsFromPem(RootPool& pool, std::string_view pemText) {
  PemScanner scanner(pemText);
  bool added = false;
  size_t pos = 0;
  while (pos < pemText.size()) {
    const size_t begin = scanner.FindLineOpening(pos, kBegin);
    if (begin == kNone) break;
    size_t next = 0;
    const std::string_view beginLine = TrimLineEnd(scanner.Line(begin, &next));
    if (beginLine.size() < kBegin.size() + kDashes.size() || !beginLine.ends_with(kDashes)) {
      pos = next;  // malformed: no closing hyphens
      continue;
    }
    const std::string_view label =
        beginLine.substr(kBegin.size(), beginLine.size() - kBegin.size() - kDashes.size());

    // Header lines, as RFC 1421 encapsulation allows, stand right after the BEGIN line.
    bool hasHeaders = false;
    size_t bodyStart = next;
    while (bodyStart < pemText.size()) {
      size_t afterLine = 0;
      const std::string_view line = scanner.Line(bodyStart, &afterLine);
      if (line.starts_with(kEnd) || line.find(':') == kNone) break;
      hasHeaders = true;
      bodyStart = afterLine;
    }

    const size_t end = scanner.FindEndLine(bodyStart);
    std::optional<std::string> der;
    if (end != kNone) der = DecodeBase64(pemText.substr(bodyStart, end - bodyStart));
    if (!der) {
      pos = bodyStart;  // malformed: look for blocks again right after its opening lines
      continue;
    }
    scanner.Line(end, &pos);

    if (label != "CERTIFICATE" || hasHeaders) continue;
    if (!IsOneCertificate(*der)) continue;
    if (pool.Add(std::move(*der))) added = true;
  }
  return added;
}

}  // namespace orvane::net
