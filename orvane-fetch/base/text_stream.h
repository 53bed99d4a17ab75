#pragma once
// Standard output and standard error as the tool writes its text to them. A console is given
// the text as UTF-16, which it shows right whatever its code page, as Windows programs write to
// one; anything else (a pipe, a file, and every stream off Windows) gets the UTF-8 bytes exactly
// as they are. Failures to write are ignored, as nothing could report them.

#include <string>
#include <string_view>

namespace orvane {

class TextStream {
 public:
  virtual ~TextStream() = default;
  virtual bool IsConsole() = 0;
  virtual void WriteUtf16(std::u16string_view text) = 0;
  virtual void WriteBytes(std::string_view bytes) = 0;
};

// Writes the UTF-8 `text` to `stream` in the form that the stream takes; a console shows each
// byte that belongs to no valid UTF-8 sequence as U+FFFD.
void WriteText(TextStream& stream, std::string_view text);

TextStream& StandardOutput();
TextStream& StandardError();

}  // namespace orvane
