#pragma once
// Quoted and escaped renderings of text for messages, so that a value with spaces, quotes or
// control characters still reads unambiguously on one line, and the hex digits they are written
// with.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// `text` between double quotes: a double quote or backslash gets a backslash; \a \b \f \n \r
// \t \v for those controls; \xNN for other ASCII controls and for bytes that are not valid
// UTF-8; \uNNNN or \UNNNNNNNN for other unprintable code points; printable UTF-8 as it stands.
std::string QuoteText(std::string_view text);

// `codePoint` between single quotes: a single quote or backslash gets a backslash, a printable
// code point stands in UTF-8, any other is written as QuoteText would write it.
std::string QuoteCodePoint(char32_t codePoint);

// `text` between double quotes, byte by byte: a double quote or backslash gets a backslash, and
// every byte outside printable ASCII is written \xNN, so that the result is printable ASCII.
std::string QuoteBytes(std::string_view text);

// `text` with each ASCII control (below 0x20, and 0x7F) written \xNN and all else as it stands.
std::string EscapeControlBytes(std::string_view text);

// False for controls, format, private-use and unassigned code points, surrogates and
// separators other than the space.
bool IsPrintableCodePoint(char32_t codePoint);

enum class HexCase { kLower, kUpper };

// Appends the `digits` lowest hex digits of `value`, the most significant first.
void AppendHex(std::string& out, std::uint32_t value, int digits,
               HexCase letters = HexCase::kLower);

}  // namespace orvane
