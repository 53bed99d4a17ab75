/*
 * Feeds search paths and extension lists to the lookup as plain strings and checks the candidates
 * and their order, without touching the disk.
 */
#include "archive/program_lookup.h"

#include <gtest/gtest.h>

namespace orvane::archive {
namespace {

TEST(ProgramLookupTest, CandidatesInOrder) {
  // The two empty entries after /bin/ each stand for the working directory, and the duplicate
  // stays; a wholly empty path has no entries.
  EXPECT_EQ(SearchCandidates("tar", "/usr/bin:/bin/::", SearchRules{}),
            (std::vector<std::string>{"/usr/bin/tar", "/bin/tar", "./tar", "./tar"}));
  EXPECT_TRUE(SearchCandidates("tar", "", SearchRules{}).empty());

  SearchRules windows{';', ExtensionsFromPathExt(".EXE;;bat")};
  EXPECT_EQ(SearchCandidates("tar", "C:\\W;", windows),
            (std::vector<std::string>{"C:\\W/tar.EXE", "C:\\W/tar.bat", "./tar.EXE", "./tar.bat"}));
  EXPECT_EQ(ExtensionsFromPathExt(""), (std::vector<std::string>{".COM", ".EXE", ".BAT", ".CMD"}));

  int asked = 0;
  const auto found = FindProgram("tar", "/a:/b:/c", SearchRules{}, [&](const std::string& p) {
    ++asked;
    return p == "/b/tar";
  });
  EXPECT_EQ(found, std::optional<std::string>("/b/tar"));
  // /a/tar and /b/tar are asked about; the search stops before /c.
  EXPECT_EQ(asked, 2);
}

TEST(ProgramLookupTest, WindowsSeparators) {
  // A directory that ends in either separator gets no second one; the others are joined with the
  // first, a backslash.
  const SearchRules windows{';', ExtensionsFromPathExt("exe;.Com"), "\\/"};
  EXPECT_EQ(SearchCandidates("tar", "C:\\W;C:\\X\\;D:/y/;;rel", windows),
            (std::vector<std::string>{"C:\\W\\tar.exe", "C:\\W\\tar.Com", "C:\\X\\tar.exe",
                                      "C:\\X\\tar.Com", "D:/y/tar.exe", "D:/y/tar.Com",
                                      ".\\tar.exe", ".\\tar.Com", "rel\\tar.exe", "rel\\tar.Com"}));
}

}  // namespace
}  // namespace orvane::archive
