/*
 * Checks the parts of zip extraction that depend on Windows: names the host would read
 * differently, the conversion of UTF-8 names to UTF-16, device names and output paths with a drive
 * letter. Each test unpacks through the fixture and compares messages and directory contents.
 * Names beyond the code page are looked up through the wide API instead of the fixture's helpers.
 */
#include <gtest/gtest.h>

#include "archive/extract.h"
#include "base/file.h"
#include "base/quote_text.h"
#include "base/windows_api_windows.h"
#include "unit/archive/extract_fixture.h"

namespace orvane {
namespace {

using test::Exists;
using test::ExtractZipTest;
using test::File;
using test::ReadFile;
using test::Tree;

// Any failure of the query counts as "does not exist", not just a missing file.
bool WideExists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(ExtractZipTest, BackslashesAndColonsAreRefusedHere) {
  // Each name would be harmless or merely odd on POSIX. Here a backslash separates, a colon
  // selects a drive or a stream, and trailing dots and spaces are dropped by the system, so ".. "
  // could turn into "..".
  for (const std::string name : {"..\\f.txt", "a\\b.txt", "C:f.txt", "C:\\f.txt", "dir/a:stream",
                                 "d\\", ".. /f.txt", ".../f.txt", "a. "}) {
    SCOPED_TRACE(name);
    Reset();
    const Error err = Extract({File("before.txt", "kept"), File(name, "escaped")});
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), "zip: illegal file path " + QuoteBytes(name));
    EXPECT_EQ(ReadFile(out_ + "/before.txt"), "kept");
    EXPECT_EQ(Tree(scratch_.path()),
              (std::vector<std::string>{"out/", "out/before.txt", "out/x.zip"}));
  }
}

TEST_F(ExtractZipTest, NamesAreUtf8WithBrokenBytesReplaced) {
  const Error err = Extract({File("caf\xc3\xa9/\xe2\x82\xac.txt", "euro"),
                             File("bad\xff"
                                  "name.txt",
                                  "replaced"),
                             File("cut\xe2\x82", "cut short")});
  ASSERT_FALSE(err) << err.Message();
  const std::wstring out = windows::Wide(out_);
  EXPECT_TRUE(WideExists(out + L"\\caf\u00e9\\\u20ac.txt"));
  EXPECT_TRUE(WideExists(out + L"\\bad\uFFFDname.txt"));
  // One replacement character stands for each stray byte: the cut-off sequence e2 82 gives two,
  // not one.
  EXPECT_TRUE(WideExists(out + L"\\cut\uFFFD\uFFFD"));
  // The test's own file helpers go through the code page; the tool's take UTF-8.
  EXPECT_EQ(ReadWholeFile(out_ + "/bad\xef\xbf\xbdname.txt").value, "replaced");
  EXPECT_FALSE(Exists(archive_));
}

TEST_F(ExtractZipTest, NamesWindowsRefusesFailTheCreate) {
  struct Case {
    std::string name;
    std::string message;
  };
  // The first message is asked of the system, so the test holds in any display language. "nul" is
  // a device even when a directory is put before it.
  const std::vector<Case> cases = {
      {"what?.txt", windows::SystemMessage(ERROR_INVALID_NAME)},
      {"d/nul", "is a device, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const Error err = Extract({File("before.txt", "kept"), File(c.name, "x")});
    EXPECT_EQ(err.Message(), "open " + out_ + "/" + c.name + ": " + c.message);
    EXPECT_TRUE(Exists(archive_));
    EXPECT_EQ(ReadFile(out_ + "/before.txt"), "kept");
  }
}

TEST_F(ExtractZipTest, DriveAndBackslashOutputDirectory) {
  wchar_t full[MAX_PATH];
  const DWORD length = ::GetFullPathNameW(windows::Wide(out_).c_str(), MAX_PATH, full, nullptr);
  const std::string outDir = windows::Utf8(std::wstring_view(full, length));
  // Makes sure the path really has the form under test, a drive letter and a colon, and not a
  // network path.
  ASSERT_EQ(outDir[1], ':') << outDir;
  test::WriteFile(archive_, test::BuildZip({File("bin/tool.exe", "exe"), test::Dir("e/")}));
  const Error err = ExtractFile(outDir + "/x.zip", outDir);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(ReadFile(out_ + "/bin/tool.exe"), "exe");
  // x.zip is missing from the list, so the archive was found and deleted although its path mixes
  // backslashes with a slash.
  EXPECT_EQ(Tree(out_), (std::vector<std::string>{"bin/", "bin/tool.exe", "e/"}));
}

}  // namespace
}  // namespace orvane
