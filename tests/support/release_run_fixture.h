#pragma once
// A fixture for whole runs of the tool against a release server: a scratch folder with
// "files", which a server made with ServingScratch() serves as {base}/files/NAME, and "out"
// for the tool's output.

#include <gtest/gtest.h>

#include <string>

#include "support/fixtures.h"
#include "support/process.h"
#include "support/scratch.h"

namespace orvane::test {

class ReleaseRunFixture : public ::testing::Test {
 protected:
  ScratchDir scratch;
  std::string files = scratch / "files";
  std::string out = scratch / "out";

  void SetUp() override { ASSERT_EQ(RunCommand({"mkdir", "-p", files, out}).exitStatus, 0); }

  ServerOptions ServingScratch() const {
    ServerOptions options;
    options.root = scratch.path();
    return options;
  }
};

}  // namespace orvane::test
