#include "base/output.h"

#include <cstdio>
#include <string>

#include "base/text_stream.h"

namespace orvane {

void PrintLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  WriteText(StandardOutput(), text);
  // Standard output on a file or pipe (cron, systemd) is block-buffered: without this a run
  // that is killed, or dies, would lose every line it printed.
  std::fflush(stdout);
}

}  // namespace orvane
