// Arbitrary argument lists (NUL-separated) through the option parser, and every value through
// the quoting: no crash, and a quoted text is one line of valid UTF-8 with no control bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "base/quote_text.h"

namespace {

// Passes only text wrapped in double quotes with no byte below 0x20 and no 0x7F, where each lead
// byte sets how many continuation bytes must follow. The size test comes first because a lone
// quote would count as both front and back.
bool IsCleanQuoted(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
  for (std::size_t i = 0; i < quoted.size();) {
    const auto lead = static_cast<unsigned char>(quoted[i]);
    if (lead < 0x20 || lead == 0x7F) return false;
    std::size_t length = 1;
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    } else if (lead >= 0x80) {
      return false;
    }
    // A sequence cut short by the end of the text fails here, which also keeps the index i + k
    // below in bounds.
    if (i + length > quoted.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(quoted[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t start = 0;
  // Running up to i == size closes the last piece as well, so empty input gives one empty argument
  // and a trailing NUL adds one.
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\0') {
      args.emplace_back(input.substr(start, i - start));
      start = i + 1;
    }
  }

  orvane::OptionSet set;
  const orvane::Options options = orvane::DefineOptions(set);
  const orvane::ParseOutcome outcome = set.Parse(args);
  if (outcome.kind == orvane::ParseOutcome::Kind::kError && outcome.message.empty()) std::abort();
  if (set.OptionList().empty()) std::abort();
  // The handles point into `set`, so they show what Parse stored, even when it stopped at an
  // error.
  for (const std::string* value : {options.hostname, options.os, options.arch}) {
    if (!IsCleanQuoted(orvane::QuoteText(*value))) std::abort();
  }
  for (const std::string& arg : args) {
    if (!IsCleanQuoted(orvane::QuoteText(arg))) std::abort();
  }
  return 0;
}
