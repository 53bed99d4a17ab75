#include <cstdio>

#include "base/text_stream.h"
#include "base/windows_api_windows.h"

namespace orvane {

namespace {

// WriteConsoleW takes a limited amount at once on older systems.
constexpr size_t kConsolePiece = 8192;

class StdStream final : public TextStream {
 public:
  StdStream(DWORD which, std::FILE* file) : which_(which), file_(file) {}

  bool IsConsole() override {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which_), &mode) != 0;
  }

  void WriteUtf16(std::u16string_view text) override {
    // What went through the C stream before must come first.
    std::fflush(file_);
    const HANDLE console = ::GetStdHandle(which_);
    while (!text.empty()) {
      size_t piece = text.size() < kConsolePiece ? text.size() : kConsolePiece;
      // A surrogate pair stays together.
      if (piece < text.size() && text[piece - 1] >= 0xD800 && text[piece - 1] <= 0xDBFF) --piece;
      const std::wstring wide(text.begin(), text.begin() + piece);
      DWORD written = 0;
      if (!::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written,
                           nullptr) ||
          written == 0) {
        return;
      }
      text.remove_prefix(written < piece ? written : piece);
    }
  }

  void WriteBytes(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
  }

 private:
  DWORD which_;
  std::FILE* file_;
};

}  // namespace

TextStream& StandardOutput() {
  static StdStream stream(STD_OUTPUT_HANDLE, stdout);
  return stream;
}

TextStream& StandardError() {
  static StdStream stream(STD_ERROR_HANDLE, stderr);
  return stream;
}

}  // namespace orvane
