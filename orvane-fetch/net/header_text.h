#pragma once
// Header lines of an HTTP response as a transport receives them, one at a time, turned into
// the fields the client above sees: names as the server wrote them, values without the spaces
// around them, continuation lines joined to the field before.

#include <string>
#include <string_view>

#include "net/response.h"

namespace orvane::net {

// `text` without leading spaces and tabs, nor trailing spaces, tabs and newlines.
std::string TrimmedFieldText(std::string_view text);

// Adds one field line ("Name: value", its newline optional) to `fields`; a line opening with
// a space or tab continues the last field. A line without ":" is dropped.
void AddHeaderLine(HeaderFields& fields, std::string_view line);

}  // namespace orvane::net
