#pragma once
// Shared pieces of the unpacking tests: entries by kind, the tree an unpacking left, and a
// fixture that writes an archive as out/x.zip and unpacks it into out.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/extract.h"
#include "support/scratch.h"
#include "unit/archive/zip_builder.h"

namespace orvane::test {

inline TestEntry File(std::string name, std::string content) {
  TestEntry e;
  e.name = std::move(name);
  e.content = std::move(content);
  return e;
}

inline TestEntry Dir(std::string name) {
  TestEntry e;
  e.name = std::move(name);
  e.method = 0;
  return e;
}

// Every path below `root`, relative to it, "/"-separated, with "/" after directories.
inline std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> paths;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    std::string path = std::filesystem::relative(item.path(), root).generic_string();
    if (item.is_directory()) path += '/';
    paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

class ExtractZipTest : public ::testing::Test {
 protected:
  Error Extract(const std::vector<TestEntry>& entries) {
    WriteFile(archive_, BuildZip(entries));
    return ExtractFile(archive_, out_);
  }

  // Empties the output directory for the next case.
  void Reset() {
    std::filesystem::remove_all(out_);
    std::filesystem::create_directories(out_);
  }

  ScratchDir scratch_;
  std::string out_ = scratch_ / "out";
  std::string archive_ = out_ + "/x.zip";

  void SetUp() override { std::filesystem::create_directories(out_); }
};

}  // namespace orvane::test
