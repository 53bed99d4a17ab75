#include <cstdio>

#include "base/text_stream.h"

namespace orvane {

namespace {

// Terminals here take UTF-8 as it is: every stream gets the bytes.
class StdioStream final : public TextStream {
 public:
  explicit StdioStream(std::FILE* file) : file_(file) {}
  bool IsConsole() override { return false; }
  void WriteUtf16(std::u16string_view) override {}
  void WriteBytes(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
  }

 private:
  std::FILE* file_;
};

}  // namespace

TextStream& StandardOutput() {
  static StdioStream stream(stdout);
  return stream;
}

TextStream& StandardError() {
  static StdioStream stream(stderr);
  return stream;
}

}  // namespace orvane
