#pragma once
// Textual URL helpers that need no parsing: used wherever a URL is printed.

#include <string>
#include <string_view>

namespace orvane {

// The URL text with the password of its user information left out
// ("https://user:secret@host/x" gives "https://user@host/x"); anything else is unchanged.
std::string RedactUrlPassword(std::string_view url);

}  // namespace orvane
