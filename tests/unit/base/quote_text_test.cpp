#include "base/quote_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

struct QuoteCase {
  std::string text;
  std::string quoted;
};

TEST(QuoteText, EscapesWhatWouldNotReadBackAndKeepsPrintableUtf8) {
  const std::vector<QuoteCase> cases = {
      {"", R"("")"},
      {"yes", R"("yes")"},
      {"a b=c", R"("a b=c")"},
      {"\"\\", R"("\"\\")"},
      {"'", R"("'")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\0\x01\x1b\x7f", 4), R"("\x00\x01\x1b\x7f")"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
      // C1 control, no-break space, soft hyphen, zero-width space, line separator, BOM.
      {"\xc2\x85\xc2\xa0\xc2\xad\xe2\x80\x8b\xe2\x80\xa8\xef\xbb\xbf",
       R"("\u0085\u00a0\u00ad\u200b\u2028\ufeff")"},
      // Private use and unassigned code points above the basic plane.
      {"\xf3\xb0\x80\x80\xf0\x9f\xbf\xbf", R"("\U000f0000\U0001ffff")"},
      {"\xef\xbf\xbe", R"("\ufffe")"},
      // Bytes that are not UTF-8: each one on its own.
      {"\xff", R"("\xff")"},
      {"a\x80z", R"("a\x80z")"},
      {"\xc3", R"("\xc3")"},
      {"\xe2\x82", R"("\xe2\x82")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},          // overlong "/"
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // a surrogate
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
      {"\xe2\x28\xa1", R"("\xe2(\xa1")"},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(QuoteText(c.text), c.quoted);
  }
}

TEST(QuoteText, PrintableCodePointsAtTheTableEdges) {
  EXPECT_TRUE(IsPrintableCodePoint(U' '));
  EXPECT_TRUE(IsPrintableCodePoint(U'~'));
  EXPECT_FALSE(IsPrintableCodePoint(0x7F));
  EXPECT_FALSE(IsPrintableCodePoint(0xA0));
  EXPECT_TRUE(IsPrintableCodePoint(0xA1));
  EXPECT_TRUE(IsPrintableCodePoint(0xFFFD));
  EXPECT_FALSE(IsPrintableCodePoint(0x10FFFF));
  EXPECT_FALSE(IsPrintableCodePoint(0x3000));  // ideographic space
  EXPECT_TRUE(IsPrintableCodePoint(0x4E2D));
}

TEST(QuoteCodePoint, SingleQuotesACharacterAsQuoteTextWouldWriteIt) {
  const struct {
    char32_t codePoint;
    std::string quoted;
  } cases[] = {
      {U'<', "'<'"},
      {U'"', "'\"'"},
      {U'\'', R"('\'')"},
      {U'\\', R"('\\')"},
      {U'\n', R"('\n')"},
      {0x01, R"('\x01')"},
      {0x7F, R"('\x7f')"},
      {0x85, R"('\u0085')"},
      {0xA0, R"('\u00a0')"},
      {0xAD, R"('\u00ad')"},
      {0xE9, "'\xc3\xa9'"},
      {0xFF, "'\xc3\xbf'"},
      {0x1F600, "'\xf0\x9f\x98\x80'"},
      {0xF0000, R"('\U000f0000')"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuoteCodePoint(c.codePoint), c.quoted);
  }
}

TEST(QuoteBytes, EscapesEveryByteOutsidePrintableAscii) {
  const std::vector<QuoteCase> cases = {
      {"", R"("")"},
      {"a b/c.txt", R"("a b/c.txt")"},
      {"../a \"b\"\\\n\x1b\xc3\xa9", R"("../a \"b\"\\\x0a\x1b\xc3\xa9")"},
      {std::string("ok\0name\x7f\xff", 9), R"("ok\x00name\x7f\xff")"},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(QuoteBytes(c.text), c.quoted);
  }
}

TEST(EscapeControlBytes, EscapesAsciiControlsOnly) {
  EXPECT_EQ(EscapeControlBytes("http://a b/\"c\"\\"), "http://a b/\"c\"\\");
  EXPECT_EQ(EscapeControlBytes(std::string("a\0\n\x1f\x7f\x80\xc3\xa9", 8)),
            "a\\x00\\x0a\\x1f\\x7f\x80\xc3\xa9");
}

TEST(AppendHex, WritesTheLowestDigitsInEitherCase) {
  std::string out = "%";
  AppendHex(out, 0xAB, 2);
  AppendHex(out, 0xABCDEF, 4, HexCase::kUpper);
  AppendHex(out, 0x5, 8);
  EXPECT_EQ(out, "%abCDEF00000005");
}

}  // namespace
}  // namespace orvane
