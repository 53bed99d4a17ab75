#pragma once
// Header lines of an HTTP response as a transport receives them, one at a time, turned into
// the fields the client above sees: names as the server wrote them, values without the blanks
// around them, continuation lines joined to the field before.

#include <string>
#include <string_view>

#include "net/response.h"

namespace orvane::net {

// `text` without leading blanks and tabs, nor trailing blanks, tabs and line ends.
std::string TrimmedFieldText(std::string_view text);

// Adds one field line ("Name: value", its line end optional) to `fields`; a line opening with
// a blank or tab continues the last field. A line without ":" is dropped.
void AddHeaderLine(HeaderFields& fields, std::string_view line);

}  // namespace orvane::net
