#pragma once
// ASCII case folding for names the protocols and the host compare without regard to case
// (header field names, host names, file extensions). Only A-Z and a-z fold: the bytes of other
// characters, parts of UTF-8 sequences among them, stay as they are, whatever the locale.

#include <string>
#include <string_view>

namespace orvane {

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLower(std::string_view text);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

}  // namespace orvane
