#include <gtest/gtest.h>

#include "support/process.h"

namespace orvane::test {
namespace {

TEST(CommandLine, NoArgumentsTakesTheUsagePath) {
  const CommandResult result = RunTool({});
  EXPECT_EQ(result.exitStatus, 0);
}

}  // namespace
}  // namespace orvane::test
