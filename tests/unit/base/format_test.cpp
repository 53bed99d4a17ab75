#include "base/format.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(FormatNumber, ShortestFormWithExponentOutsideMinus4To5) {
  const std::pair<double, const char*> cases[] = {
      {2.6, "2.6"},
      {2.10, "2.1"},
      {3, "3"},
      {1e6, "1e+06"},
      {1.5e-7, "1.5e-07"},
      {1234567, "1.234567e+06"},
      {123456, "123456"},
      {100000, "100000"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {-2.5, "-2.5"},
      {0, "0"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-0.001234, "-0.001234"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(FormatNumber(number), text);
}

TEST(FormatValue, PrintsEveryKind) {
  json::Object object;
  object.emplace("b", json::Value(2.0));
  object.emplace("a", json::Value("x"));
  json::Array list{json::Value("a"), json::Value(1.0), json::Value(true), json::Value()};
  EXPECT_EQ(FormatValue(nullptr), "<nil>");
  EXPECT_EQ(FormatValue(json::Value()), "<nil>");
  EXPECT_EQ(FormatValue(json::Value("2.10")), "2.10");
  EXPECT_EQ(FormatValue(json::Value(false)), "false");
  EXPECT_EQ(FormatValue(json::Value(list)), "[a 1 true <nil>]");
  EXPECT_EQ(FormatValue(json::Value(object)), "map[a:x b:2]");
  EXPECT_EQ(FormatValue(json::Value(json::Array{})), "[]");
}

}  // namespace
}  // namespace orvane
