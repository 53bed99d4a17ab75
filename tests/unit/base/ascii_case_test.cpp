#include "base/ascii_case.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(AsciiLower("Content-LENGTH: 42 [Az@`{]"), "content-length: 42 [az@`{]");
  // The bytes of other characters stay: "É" in UTF-8 and in Latin-1.
  EXPECT_EQ(AsciiLower("\xc3\x89T\xc9"), "\xc3\x89t\xc9");
  EXPECT_EQ(AsciiLower(""), "");
}

TEST(AsciiCase, ComparesWholeTextsAndEnds) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool equal;
  } cases[] = {
      {"Transfer-Encoding", "transfer-encoding", true},
      {"", "", true},
      {"Host", "Hosts", false},
      {"a", "b", false},
      {"[", "{", false},  // 0x5B and 0x7B differ by the case bit but are no letters
      {"\xc3\x89", "\xc3\xa9", false},
      {std::string_view("a\0b", 3), "a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal);
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal);
  }
  EXPECT_TRUE(EndsWithIgnoringAsciiCase("C:\\Tools\\TAR.CMD", ".cmd"));
  EXPECT_TRUE(EndsWithIgnoringAsciiCase("x.Bat", ".BAT"));
  EXPECT_TRUE(EndsWithIgnoringAsciiCase("bat", ""));
  EXPECT_FALSE(EndsWithIgnoringAsciiCase("x.bat.exe", ".bat"));
  EXPECT_FALSE(EndsWithIgnoringAsciiCase("at", ".bat"));
}

}  // namespace
}  // namespace orvane
