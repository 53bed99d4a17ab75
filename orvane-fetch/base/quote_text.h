#pragma once
// Double-quoted rendering of a byte string for messages, so that a value with blanks, quotes or
// control characters still reads unambiguously on one line.

#include <string>
#include <string_view>

namespace orvane {

// `text` between double quotes: a double quote or backslash gets a backslash; \a \b \f \n \r
// \t \v for those controls; \xNN for other ASCII controls and for bytes that are not valid
// UTF-8; \uNNNN or \UNNNNNNNN for other unprintable code points; printable UTF-8 as it stands.
std::string QuoteText(std::string_view text);

// False for controls, format, private-use and unassigned code points, surrogates and
// separators other than the space.
bool IsPrintableCodePoint(char32_t codePoint);

}  // namespace orvane
