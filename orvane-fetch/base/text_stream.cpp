#include "base/text_stream.h"

#include "base/wide_text.h"

namespace orvane {

void WriteText(TextStream& stream, std::string_view text) {
  if (stream.IsConsole()) {
    stream.WriteUtf16(Utf16FromUtf8(text));
  } else {
    stream.WriteBytes(text);
  }
}

}  // namespace orvane
