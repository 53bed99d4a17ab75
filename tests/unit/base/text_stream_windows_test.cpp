#include <gtest/gtest.h>

#include "base/text_stream.h"

namespace orvane {
namespace {

// The test runner reads both streams through pipes: no console, so the bytes go out as they
// are (the host-side tests compare them).
TEST(WindowsTextStream, PipesAreNoConsole) {
  EXPECT_FALSE(StandardOutput().IsConsole());
  EXPECT_FALSE(StandardError().IsConsole());
}

}  // namespace
}  // namespace orvane
