#include "base/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

// The number of replacements follows the bytes, not the sequence they resemble: E0 80 AF is one
// overlong form but gives three U+FFFD.
TEST(WideText, Utf8ToUtf16ReplacesEachBrokenByte) {
  struct Case {
    std::string label;
    std::string utf8;
    std::u16string utf16;
  };
  const std::vector<Case> cases = {
      {"ASCII", "tar -xf", u"tar -xf"},
      {"empty", "", u""},
      {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       u"\u00e9\u20ac\U0001F600"},
      {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
      {"invalid bytes", "\xff\xfe", u"\uFFFD\uFFFD"},
      {"sequence cut short at the end", "ok\xe2\x82", u"ok\uFFFD\uFFFD"},
      {"sequence cut short by ASCII", "\xe2\x82z", u"\uFFFD\uFFFDz"},
      {"overlong slash", "\xc0\xaf", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"highest code point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(Utf16FromUtf8(c.utf8) == c.utf16);
  }
}

TEST(WideText, Utf16ToUtf8) {
  EXPECT_EQ(Utf8FromUtf16(u"caf\u00e9 \U0001F600"), "caf\xc3\xa9 \xf0\x9f\x98\x80");
  const std::u16string loneHigh = {u'a', 0xD800, u'b'};
  const std::u16string loneLow = {0xDC00};
  // The literal is split so that the b is not read as another hex digit of \xbd.
  EXPECT_EQ(Utf8FromUtf16(loneHigh),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(Utf8FromUtf16(loneLow), "\xef\xbf\xbd");
  // Valid text survives the way there and back.
  const std::string text = "r\xc3\xa9lease \xe2\x82\xac \xf0\x9f\x93\xa6";
  EXPECT_EQ(Utf8FromUtf16(Utf16FromUtf8(text)), text);
}

}  // namespace
}  // namespace orvane
