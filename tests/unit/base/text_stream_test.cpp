#include "base/text_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "base/wide_text.h"

namespace orvane {
namespace {

// A console or a pipe in a stream's place, keeping what it was given.
class StandIn final : public TextStream {
 public:
  explicit StandIn(bool console) : console_(console) {}
  bool IsConsole() override { return console_; }
  void WriteUtf16(std::u16string_view text) override { utf16 += text; }
  void WriteBytes(std::string_view text) override { bytes += text; }

  std::u16string utf16;
  std::string bytes;

 private:
  bool console_;
};

// A version or path outside ASCII, a byte that is no UTF-8, a character outside the BMP.
const std::string kLine =
    "2.6.1-\xc3\xa9 is new. Downloading to C:\\r\xc3\xa9l\xff\xf0\x9f\x93\xa6.zip.\n";

TEST(TextStream, AConsoleGetsUtf16) {
  StandIn console(true);
  WriteText(console, kLine);
  WriteText(console, "Usage of orvane-fetch\n");
  EXPECT_TRUE(console.utf16 ==
              u"2.6.1-\u00e9 is new. Downloading to C:\\r\u00e9l\uFFFD\U0001F4E6.zip.\n"
              u"Usage of orvane-fetch\n")
      << Utf8FromUtf16(console.utf16);
  EXPECT_EQ(console.bytes, "");
}

TEST(TextStream, APipeGetsTheBytesAsTheyAre) {
  StandIn pipe(false);
  WriteText(pipe, kLine);
  WriteText(pipe, std::string("nul\0byte\n", 9));
  EXPECT_EQ(pipe.bytes, kLine + std::string("nul\0byte\n", 9));
  EXPECT_TRUE(pipe.utf16.empty());
}

}  // namespace
}  // namespace orvane
