#include "base/output.h"

#include <string>

#include "base/text_stream.h"

namespace orvane {

void PrintLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  WriteText(StandardOutput(), text);
}

}  // namespace orvane
