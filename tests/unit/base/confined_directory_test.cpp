#include "base/confined_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch.h"

namespace orvane {
namespace {

using test::ReadFile;
using test::ScratchDir;

Error Write(ConfinedDirectory& tree, const std::string& name, const std::string& content) {
  OutputFile file;
  const ConfinedDirectory::Failure failure = tree.MakeFile(name, FileIdentity(), file);
  if (failure.error) return failure.error;
  if (!failure.link.empty()) return Error::Text("link " + failure.link);
  return file.Write(content.data(), content.size());
}

TEST(ConfinedDirectory, MakesItselfAndWhatIsBelowIt) {
  ScratchDir scratch;
  const std::string root = scratch / "new/out";
  ConfinedDirectory tree(root);
  EXPECT_FALSE(tree.MakeDirectories("."));
  EXPECT_TRUE(test::IsDirectory(root));
  EXPECT_FALSE(tree.MakeDirectories("d/e"));
  // Files in turn in two folders, so each folder is opened again after the other.
  const std::vector<std::string> names = {"a/1", "b/2", "a/3", "top", "d/e/4"};
  for (const std::string& name : names) {
    ASSERT_FALSE(Write(tree, name, "content of " + name)) << name;
  }
  for (const std::string& name : names) {
    EXPECT_EQ(ReadFile(root + "/" + name), "content of " + name);
  }
  // More folders than are kept open at once, then the first one again.
  for (int i = 0; i < 300; ++i) {
    ASSERT_FALSE(Write(tree, "many/d" + std::to_string(i) + "/f", "f")) << i;
  }
  ASSERT_FALSE(Write(tree, "many/d0/g", "g"));
  EXPECT_EQ(ReadFile(root + "/many/d0/g"), "g");
  EXPECT_EQ(ReadFile(root + "/many/d299/f"), "f");
  // An existing file is truncated.
  ASSERT_FALSE(Write(tree, "a/1", "new"));
  EXPECT_EQ(ReadFile(root + "/a/1"), "new");
}

TEST(ConfinedDirectory, NamesThatCannotStayBelowIt) {
  ScratchDir scratch;
  ConfinedDirectory tree(scratch / "out");
  OutputFile file;
  EXPECT_EQ(tree.MakeFile("a/../../x", {}, file).error.Message(),
            "open " + scratch / "x" + ": invalid argument");
  EXPECT_EQ(tree.MakeDirectories("..").error.Message(),
            "mkdir " + scratch.path() + ": invalid argument");
  EXPECT_EQ(tree.MakeFile(std::string("a\0b", 3), {}, file).error.Message(),
            "open " + scratch / "out/a" + std::string("\0b", 2) + ": invalid argument");
  EXPECT_EQ(tree.MakeFile(".", {}, file).error.Message(),
            "open " + scratch / "out" + ": is a directory");
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(test::Exists(scratch / "x"));
}

}  // namespace
}  // namespace orvane
