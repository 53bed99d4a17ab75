#pragma once
// A fixture for whole runs of the tool against a release server: a scratch folder with
// "files", which a server made with ServingScratch() serves as {base}/files/NAME, and "out"
// for the tool's output.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"
#include "support/process.h"
#include "support/scratch.h"

namespace orvane::test {

// Makes a deflated zip at `zipPath` from (name, content) pairs, in order; a name ending in "/" is
// a folder. Names are stored as given, backslashes and colons included.
inline void MakeZip(const std::string& zipPath,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<std::string> argv{
      ORVANE_PYTHON, "-c",
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for n, c in zip(sys.argv[2::2], sys.argv[3::2]):\n"
      "        z.writestr(n, c)\n",
      zipPath};
  for (const auto& [name, content] : entries) {
    argv.push_back(name);
    argv.push_back(content);
  }
  const CommandResult made = RunCommand(argv);
  ASSERT_EQ(made.exitStatus, 0) << made.err;
}

// Routes whose release configuration offers each of `archives` (names in "files") for the
// platform `key`, as the releases "1.0", "2.0", ... in order, each version as its series.
inline std::string ReleaseRoutes(const std::string& key, const std::vector<std::string>& archives) {
  std::string config = "{";
  for (size_t i = 0; i < archives.size(); ++i) {
    const std::string version = std::to_string(i + 1) + ".0";
    if (i > 0) config += ", ";
    config += "\"" + version + "\": {\"version\": \"" + version + "\", \"downloads\": {\"" + key +
              "\": \"{base}/files/" + archives[i] + "\"}}";
  }
  return ReleaseConfigRoutes(config + "}");
}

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
