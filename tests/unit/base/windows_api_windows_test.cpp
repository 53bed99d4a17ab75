#include "base/windows_api_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::windows {
namespace {

TEST(WindowsBytes, WidenedBytesNarrowBackToThemselves) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(WidenBytes("Host"), L"Host");
  EXPECT_EQ(WidenBytes("\xe9"), L"\u00e9");
  EXPECT_EQ(NarrowBytes(WidenBytes(all)), all);
}

TEST(WindowsBytes, UnitsAboveOneByteNarrowToUtf8) {
  EXPECT_EQ(NarrowBytes(L"a\u00ff\u0100\u07ff\u0800\u20ac\uffff"),
            "a\xff\xc4\x80\xdf\xbf\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbf");
}

}  // namespace
}  // namespace orvane::windows
