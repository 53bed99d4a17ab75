#include "base/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scratch.h"

namespace orvane {
namespace {

using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

TEST(OutputFile, CreatesOrTruncatesWithReadWriteBits) {
  ScratchDir scratch;
  const std::string path = scratch / "f";
  WriteFile(path, "old content");
  {
    Result<OutputFile> file = OutputFile::Create(path);
    ASSERT_FALSE(file.error);
    EXPECT_EQ(ReadFile(path), "");
    ASSERT_FALSE(file.value.Write("new", 3));
  }
  EXPECT_EQ(ReadFile(path), "new");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A new file gets 0666 less the mask.
  struct stat info;
  const std::string fresh = scratch / "g";
  ASSERT_FALSE(OutputFile::Create(fresh).error);
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
}

TEST(OutputFile, ErrorsNameTheWordAndThePath) {
  ScratchDir scratch;
  EXPECT_EQ(OutputFile::Create(scratch / "no/f").error.Message(),
            "open " + scratch / "no/f" + ": no such file or directory");
  EXPECT_EQ(OutputFile::Create(scratch.path()).error.Message(),
            "open " + scratch.path() + ": is a directory");
}

TEST(MakeDirectories, MakesTheChainAndReportsTheFailingDirectory) {
  ScratchDir scratch;
  EXPECT_FALSE(MakeDirectories(scratch / "a/b/c"));
  EXPECT_TRUE(test::IsDirectory(scratch / "a/b/c"));
  EXPECT_FALSE(MakeDirectories(scratch / "a/b"));  // already there
  WriteFile(scratch / "file", "x");
  EXPECT_EQ(MakeDirectories(scratch / "file").Message(),
            "mkdir " + scratch / "file" + ": not a directory");
  EXPECT_EQ(MakeDirectories(scratch / "file/sub").Message(),
            "mkdir " + scratch / "file" + ": not a directory");
}

TEST(Files, ExistsReadAndRemove) {
  ScratchDir scratch;
  WriteFile(scratch / "f", "content");
  EXPECT_TRUE(PathExists(scratch / "f"));
  EXPECT_TRUE(PathExists(scratch.path()));
  EXPECT_FALSE(PathExists(scratch / "missing"));
  EXPECT_EQ(ReadWholeFile(scratch / "f").value, "content");
  EXPECT_EQ(ReadWholeFile(scratch / "missing").error.Message(),
            "open " + scratch / "missing" + ": no such file or directory");
  EXPECT_FALSE(RemoveFile(scratch / "f"));
  EXPECT_EQ(RemoveFile(scratch / "f").Message(),
            "remove " + scratch / "f" + ": no such file or directory");
}

}  // namespace
}  // namespace orvane
