/*
 * Turns raw header lines into name and value pairs; a folded line is joined to the value before
 * it, so lines must be added in the order they arrive.
 */
#include "net/header_text.h"

namespace orvane::net {

std::string TrimmedFieldText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

void AddHeaderLine(HeaderFields& fields, std::string_view line) {
  if (line.empty()) return;
  if ((line.front() == ' ' || line.front() == '\t') && !fields.empty()) {
    fields.back().second += " " + TrimmedFieldText(line);
    return;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  fields.emplace_back(std::string(line.substr(0, colon)), TrimmedFieldText(line.substr(colon + 1)));
}

}  // namespace orvane::net
