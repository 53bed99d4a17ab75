#include "base/output.h"

#include <cstdio>

namespace orvane {

void PrintLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Standard output on a file or pipe (cron, systemd) is block-buffered: without this a run
  // that is killed, or dies, would lose every line it printed.
  std::fflush(stdout);
}

}  // namespace orvane
