#include "base/split_list.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvane {
namespace {

TEST(SplitList, KeepsEveryItemInOrderEmptyOnesIncluded) {
  using Items = std::vector<std::string_view>;
  const struct {
    std::string text;
    char separator;
    Items items;
  } cases[] = {
      {"", ':', {""}},
      {"a", ':', {"a"}},
      {"/usr/bin:/bin", ':', {"/usr/bin", "/bin"}},
      {"a::b", ':', {"a", "", "b"}},
      {":a:", ':', {"", "a", ""}},
      {":", ':', {"", ""}},
      {".EXE;;bat", ';', {".EXE", "", "bat"}},
      {"a, b,c", ',', {"a", " b", "c"}},
      {"C:\\W;D:", ';', {"C:\\W", "D:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitList(c.text, c.separator), c.items);
  }
}

}  // namespace
}  // namespace orvane
