/*
 * Checks the path helpers on text alone: the rows name files that need not exist, and the expected
 * results use forward slashes only.
 */
#include "base/path.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct JoinCase {
  const char* dir;
  const char* name;
  const char* joined;
};

TEST(PathJoin, CleansLexically) {
  // A ".." removes the element before it, even across the two arguments: "out" and "../f" give
  // "f". It stays when nothing is left to remove, and vanishes at the root. A backslash is an
  // ordinary character.
  const JoinCase cases[] = {
      {".", "n", "n"},
      {"", "n", "n"},
      {"out", "n", "out/n"},
      {"out/", "n", "out/n"},
      {"out//", "n", "out/n"},
      {"../out", "n", "../out/n"},
      {"a/..", "n", "n"},
      {"/", "n", "/n"},
      {"C:\\x", "n", "C:\\x/n"},
      {"out", "", "out"},
      {".", "", "."},
      {"", "", ""},
      {"out", "a/./b//c.txt", "out/a/b/c.txt"},
      {"out", "../f", "f"},
      {"/", "../f", "/f"},
      {"..", "..", "../.."},
      {"a", "../../f", "../f"},
      {"out", "d/", "out/d"},
      {"/a/b", "../..", "/"},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(PathJoin(c.dir, c.name), c.joined) << '"' << c.dir << "\" + \"" << c.name << '"';
  }
}

TEST(LastExtension, TakesTheLastDotOfTheLastElement) {
  // A dot in a folder name does not count, so "a.b/c" has no extension.
  const std::pair<const char*, const char*> cases[] = {
      {"x.zip", ".zip"}, {"x.tar.gz", ".gz"},       {"x", ""},   {".zip", ".zip"},
      {"a.b/c", ""},     {"x.zip?x=1", ".zip?x=1"}, {"x.", "."}, {"", ""},
  };
  for (const auto& [path, ext] : cases) EXPECT_EQ(LastExtension(path), ext) << path;
}

TEST(ParentDir, IsTheCleanedTextUpToTheLastSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"/x", "/"}, {"a/b/c.txt", "a/b"}, {"c.txt", "."}, {"./c.txt", "."}, {"out//a", "out"},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(ParentDir(path), parent) << path;
}

}  // namespace
}  // namespace orvane
