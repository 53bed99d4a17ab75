#include "base/output.h"

#include <cstdio>

namespace orvane {

void PrintLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace orvane
