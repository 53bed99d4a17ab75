#include "base/long_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/wide_text.h"

namespace orvane {
namespace {

TEST(ExtendedLengthPath, DrivesAndSharesGetThePrefixOtherFormsStayAsTheyAre) {
  struct Case {
    std::u16string full;
    std::u16string extended;
  };
  const std::vector<Case> cases = {
      {u"C:\\out\\rel-1.0\\bin", u"\\\\?\\C:\\out\\rel-1.0\\bin"},
      {u"z:\\", u"\\\\?\\z:\\"},
      {u"C:\\out\\", u"\\\\?\\C:\\out\\"},
      {u"\\\\server\\share\\out\\x", u"\\\\?\\UNC\\server\\share\\out\\x"},
      {u"\\\\server\\share\\", u"\\\\?\\UNC\\server\\share\\"},
      // Already extended-length, a device, or the NT form: the system takes these as they are.
      {u"\\\\?\\C:\\out", u"\\\\?\\C:\\out"},
      {u"\\\\?\\UNC\\server\\share", u"\\\\?\\UNC\\server\\share"},
      {u"\\\\.\\NUL", u"\\\\.\\NUL"},
      {u"\\\\.\\pipe\\name", u"\\\\.\\pipe\\name"},
      // Not full paths: left to the system's own parsing, which the prefix would turn off.
      {u"out\\x", u"out\\x"},
      {u"C:out", u"C:out"},
      {u"C:", u"C:"},
      {u"C:/out/x", u"C:/out/x"},
      {u"\\out", u"\\out"},
      {u"\\\\\\x", u"\\\\\\x"},
      {u"\\\\", u"\\\\"},
      {u"1:\\x", u"1:\\x"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromUtf16(c.full));
    EXPECT_EQ(Utf8FromUtf16(ExtendedLengthPath(c.full)), Utf8FromUtf16(c.extended));
  }
}

// A name past the old limit keeps every character.
TEST(ExtendedLengthPath, KeepsLongPathsWhole) {
  const std::u16string deep =
      u"C:\\" + std::u16string(300, u'a') + u"\\" + std::u16string(300, u'b');
  EXPECT_TRUE(ExtendedLengthPath(deep) == u"\\\\?\\" + deep);
}

}  // namespace
}  // namespace orvane
