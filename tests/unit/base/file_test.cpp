#include "base/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "support/scratch.h"

namespace orvane {
namespace {

using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

TEST(OutputFile, CreatesOrTruncates) {
  ScratchDir scratch;
  const std::string path = scratch / "f";
  WriteFile(path, "old content");
  {
    Result<OutputFile> file = OutputFile::Create(path);
    ASSERT_FALSE(file.error) << file.error.Message();
    EXPECT_TRUE(file.value.IsOpen());
    EXPECT_EQ(ReadFile(path), "");
    ASSERT_FALSE(file.value.Write("new", 3));
    ASSERT_FALSE(file.value.Write("", 0));
  }
  EXPECT_EQ(ReadFile(path), "new");

  // A move hands the open file on; the one moved from owns nothing.
  Result<OutputFile> first = OutputFile::Create(scratch / "g");
  ASSERT_FALSE(first.error);
  OutputFile second = std::move(first.value);
  EXPECT_FALSE(first.value.IsOpen());
  ASSERT_FALSE(second.Write("moved", 5));
  second.Close();
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(ReadFile(scratch / "g"), "moved");
}

TEST(OutputFile, DirectoryInTheWay) {
  ScratchDir scratch;
  EXPECT_EQ(OutputFile::Create(scratch.path()).error.Message(),
            "open " + scratch.path() + ": is a directory");
  EXPECT_TRUE(test::IsDirectory(scratch.path()));
}

TEST(MakeDirectories, MakesTheChain) {
  ScratchDir scratch;
  EXPECT_FALSE(MakeDirectories(scratch / "a/b/c"));
  EXPECT_TRUE(test::IsDirectory(scratch / "a/b/c"));
  EXPECT_FALSE(MakeDirectories(scratch / "a/b"));  // already there
  EXPECT_FALSE(MakeDirectories(scratch / "d/e/"));
  EXPECT_TRUE(test::IsDirectory(scratch / "d/e"));
}

TEST(Files, ExistsReadAndRemove) {
  ScratchDir scratch;
  WriteFile(scratch / "f", "content");
  EXPECT_TRUE(PathExists(scratch / "f"));
  EXPECT_TRUE(PathExists(scratch.path()));
  EXPECT_FALSE(PathExists(scratch / "missing"));
  EXPECT_FALSE(PathExists(scratch / "missing/below"));
  EXPECT_FALSE(PathExists(""));
  EXPECT_EQ(ReadWholeFile(scratch / "f").value, "content");
  const std::string big(200000, 'b');
  WriteFile(scratch / "big", big);
  EXPECT_TRUE(ReadWholeFile(scratch / "big").value == big);
  EXPECT_FALSE(RemoveFile(scratch / "f"));
  EXPECT_FALSE(PathExists(scratch / "f"));
}

// The system would read such a path only up to the NUL and act on "a", which exists.
TEST(Files, APathHoldingNulIsRefusedBeforeTheSystemSeesIt) {
  ScratchDir scratch;
  WriteFile(scratch / "a", "kept");
  const std::string path = scratch / std::string("a\0b", 3);
  EXPECT_FALSE(PathExists(path));
  EXPECT_EQ(OutputFile::Create(path).error.Message(), "open " + path + ": invalid argument");
  EXPECT_EQ(MakeDirectories(path + "/d").Message(), "mkdir " + path + "/d: invalid argument");
  EXPECT_EQ(ReadWholeFile(path).error.Message(), "open " + path + ": invalid argument");
  EXPECT_EQ(RemoveFile(path).Message(), "remove " + path + ": invalid argument");
  EXPECT_EQ(ReadFile(scratch / "a"), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace orvane
