/*
 * Checks how an operating system name and an architecture become a platform key. The two alias
 * functions rewrite their argument in place and return a reference to it; FormPlatformKey does the
 * same to both names, joins them with "_" and asks a callback whether to add the suffix. Since the
 * arguments change, each case works on its own copies of the table's strings.
 */
#include "app/platform_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

// A row whose two strings are equal is a name that must pass through unchanged.
struct AliasCase {
  std::string given;
  std::string expected;
};

TEST(CheckOSAlias, MapsEveryDisplayNameAndLeavesAnythingElse) {
  // The last row gives its length explicitly, because a plain literal would end at the NUL and
  // become "Linux", which does have an alias.
  const std::vector<AliasCase> cases = {
      {"Mac OS X", "osx"},
      {"Linux", "linux"},
      {"Windows NT", "win32"},
      {"Windows 2000", "win32"},
      {"Windows XP", "win32"},
      {"Windows 2003", "win32"},
      {"Windows Vista", "win32"},
      {"Windows 7", "win32"},
      {"Windows 8", "win32"},
      {"Windows 8.1", "win32"},
      {"Windows Server 2008", "win32"},
      {"Windows Server 2008 R2", "win32"},
      {"Windows Server 2012", "win32"},
      {"Windows Server 2012 R2", "win32"},
      {"Windows NT (unknown)", "win32"},
      // Exact, case-sensitive, untrimmed matches only.
      {"LINUX", "LINUX"},
      {"windows 7", "windows 7"},
      {" Linux", " Linux"},
      {"Linux ", "Linux "},
      {"Windows", "Windows"},
      {"Windows 10", "Windows 10"},
      {"osx", "osx"},
      {"linux", "linux"},
      {"win32", "win32"},
      {"", ""},
      {std::string("Linux\0", 6), std::string("Linux\0", 6)},
  };
  for (const AliasCase& c : cases) {
    std::string os = c.given;
    std::string& returned = CheckOSAlias(os);
    // Compares addresses: the result must be the caller's own string, not a copy.
    EXPECT_EQ(&returned, &os) << c.given;
    EXPECT_EQ(os, c.expected) << c.given;
    // A second lookup of the result changes nothing.
    EXPECT_EQ(CheckOSAlias(os), c.expected) << c.given;
  }
}

TEST(CheckArchAlias, RewritesOnlyTheTwoExactSynonyms) {
  const std::vector<AliasCase> cases = {
      {"amd64", "x86_64"}, {"i386", "i686"},   {"x86_64", "x86_64"}, {"i686", "i686"},
      {"AMD64", "AMD64"},  {"x64", "x64"},     {"x86", "x86"},       {"amd64 ", "amd64 "},
      {"I386", "I386"},    {"arm64", "arm64"},
  };
  for (const AliasCase& c : cases) {
    std::string arch = c.given;
    // This call does the rewriting that the next check reads, so it must come first.
    EXPECT_EQ(&CheckArchAlias(arch), &arch);
    EXPECT_EQ(arch, c.expected) << c.given;
  }
}

struct KeyCase {
  std::string os;
  std::string arch;
  bool host2008plus;
  std::string key;
};

TEST(FormPlatformKey, JoinsTheNormalisedNamesAndAddsTheHostSuffix) {
  // "Windows 7" becomes win32, amd64 becomes x86_64, and a true answer adds the suffix:
  // win32_x86_64-2008plus. The suffix follows the answer alone, so linux gets it too. Names
  // without an alias are joined as they are, even with "_" or "-2008plus" inside.
  const std::vector<KeyCase> cases = {
      {"Windows 7", "amd64", true, "win32_x86_64-2008plus"},
      {"win32", "x86_64", false, "win32_x86_64"},
      {"linux", "x86_64", true, "linux_x86_64-2008plus"},
      {"Mac OS X", "i386", false, "osx_i686"},
      {"Linux", "i686", true, "linux_i686-2008plus"},
      {"Windows NT (unknown)", "x86_64", true, "win32_x86_64-2008plus"},
      {"my_os", "arm-v7", false, "my_os_arm-v7"},
      {"a b", "-2008plus", false, "a b_-2008plus"},
  };
  for (const KeyCase& c : cases) {
    std::string os = c.os;
    std::string arch = c.arch;
    int checks = 0;
    // The callback counts its calls, as the host must be asked exactly once for each key, also
    // when the answer is false.
    const std::string key = FormPlatformKey(os, arch, [&] {
      ++checks;
      return c.host2008plus;
    });
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(checks, 1) << c.key;
    // The option values themselves are rewritten.
    EXPECT_EQ(os + "_" + arch + (c.host2008plus ? "-2008plus" : ""), c.key);
  }
}

}  // namespace
}  // namespace orvane
