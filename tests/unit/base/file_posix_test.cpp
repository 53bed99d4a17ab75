#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/file.h"
#include "support/scratch.h"

namespace orvane {
namespace {

using test::ScratchDir;
using test::WriteFile;

TEST(OutputFile, NewFileGetsReadWriteBitsLessTheMask) {
  ScratchDir scratch;
  const mode_t mask = ::umask(0);
  ::umask(mask);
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
}

TEST(MakeDirectories, ReportsTheFailingDirectory) {
  ScratchDir scratch;
  WriteFile(scratch / "file", "x");
  EXPECT_EQ(MakeDirectories(scratch / "file").Message(),
            "mkdir " + scratch / "file" + ": not a directory");
  EXPECT_EQ(MakeDirectories(scratch / "file/sub").Message(),
            "mkdir " + scratch / "file" + ": not a directory");
}

TEST(Files, ReadAndRemoveErrors) {
  ScratchDir scratch;
  EXPECT_EQ(ReadWholeFile(scratch / "missing").error.Message(),
            "open " + scratch / "missing" + ": no such file or directory");
  EXPECT_EQ(RemoveFile(scratch / "missing").Message(),
            "remove " + scratch / "missing" + ": no such file or directory");
}

}  // namespace
}  // namespace orvane
