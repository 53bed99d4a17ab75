#pragma once
// The tool's own lines on standard output. A failure to print is ignored, as nothing could
// report it.

#include <string_view>

namespace orvane {

// Writes `line` and a newline to standard output; they reach its descriptor before this
// returns.
void PrintLine(std::string_view line);

}  // namespace orvane
