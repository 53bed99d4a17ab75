#include <gtest/gtest.h>

#include <cctype>

#include "base/file.h"
#include "base/long_path.h"
#include "base/windows_api_windows.h"
#include "support/scratch.h"

namespace orvane {
namespace {

using test::ScratchDir;
using test::WriteFile;

bool WideExists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The scratch folder as Windows names it: drive letter and backslashes.
std::string FullPath(const ScratchDir& scratch) {
  wchar_t full[MAX_PATH];
  const DWORD length =
      ::GetFullPathNameW(windows::Wide(scratch.path()).c_str(), MAX_PATH, full, nullptr);
  return windows::Utf8(std::wstring_view(full, length));
}

std::string CurrentDirectory() {
  wchar_t dir[MAX_PATH];
  const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, dir);
  return windows::Utf8(std::wstring_view(dir, length));
}

// A drive letter that names no drive here, such as "Q:"; empty when every one is in use.
std::string AbsentDrive() {
  for (char drive = 'Q'; drive <= 'Y'; ++drive) {
    const std::wstring root = {static_cast<wchar_t>(drive), L':', L'\\'};
    if (::GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return std::string(1, drive) + ":";
  }
  return "";
}

// The path the file API gets: what GetFullPathNameW makes of it against the working directory,
// extended-length.
TEST(WindowsFileApiPath, FullAndExtendedLength) {
  ScratchDir scratch;
  const test::ScopedCwd cwd(scratch.path());
  const std::string here = CurrentDirectory();
  ASSERT_GE(here.size(), 4u);
  ASSERT_EQ(here.substr(1, 2), ":\\") << here;
  const std::string drive = here.substr(0, 2);
  const std::string parent = here.substr(0, here.rfind('\\'));
  const std::string absent = AbsentDrive();
  if (absent.empty()) GTEST_SKIP() << "every drive letter from Q to Y is in use";
  struct Case {
    std::string path;
    std::string fileApi;
  };
  const std::vector<Case> cases = {
      {"rel-1.0/bin", "\\\\?\\" + here + "\\rel-1.0\\bin"},
      {".", "\\\\?\\" + here},
      {"./a/./b/../c", "\\\\?\\" + here + "\\a\\c"},
      {"../x", "\\\\?\\" + parent + "\\x"},
      {"a/b/", "\\\\?\\" + here + "\\a\\b\\"},
      {"a\\\\b//c", "\\\\?\\" + here + "\\a\\b\\c"},
      {"/top/x", "\\\\?\\" + drive + "\\top\\x"},
      // Drive-relative: against the working directory on its own drive, the root elsewhere.
      {drive + "x", "\\\\?\\" + here + "\\x"},
      {absent + "x/y", "\\\\?\\" + absent + "\\x\\y"},
      {absent + "/a/../b", "\\\\?\\" + absent + "\\b"},
      {absent + "\\..\\..", "\\\\?\\" + absent + "\\"},
      {"//server/share/a/../b", "\\\\?\\UNC\\server\\share\\b"},
      {"\\\\server\\share\\a\\..\\..\\b", "\\\\?\\UNC\\server\\share\\b"},
      {"\\\\server\\share\\out\\", "\\\\?\\UNC\\server\\share\\out\\"},
      // Forms of their own go to the system as they stand.
      {"\\\\?\\" + absent + "\\a\\..\\b", "\\\\?\\" + absent + "\\a\\..\\b"},
      {"\\??\\" + absent + "\\a", "\\??\\" + absent + "\\a"},
      {"\\\\.\\pipe\\x", "\\\\.\\pipe\\x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(windows::Utf8(windows::FileApiPath(c.path)), c.fileApi);
  }
}

// Past the old limit of 260 characters, with the path as written in every error text.
TEST(WindowsFiles, PathsOfMoreThan260Characters) {
  ScratchDir scratch;
  std::string deep = scratch.path();
  while (deep.size() <= 320) deep += "/" + std::string(60, 'd');
  const std::string file = deep + "/f.txt";
  ASSERT_GT(FullPath(scratch).size() + file.size() - scratch.path().size(), 300u);
  ASSERT_FALSE(MakeDirectories(deep));
  EXPECT_TRUE(PathExists(deep));
  Result<OutputFile> out = OutputFile::Create(file);
  ASSERT_FALSE(out.error) << out.error.Message();
  ASSERT_FALSE(out.value.Write("long", 4));
  out.value.Close();
  EXPECT_EQ(ReadWholeFile(file).value, "long");
  EXPECT_FALSE(RemoveFile(file));
  EXPECT_FALSE(PathExists(file));
  const std::string notFound = windows::SystemMessage(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RemoveFile(file).Message(), "remove " + file + ": " + notFound);
  EXPECT_EQ(ReadWholeFile(file).error.Message(), "open " + file + ": " + notFound);
  EXPECT_EQ(OutputFile::Create(deep).error.Message(), "open " + deep + ": is a directory");
}

// The system's own texts differ between Windows and wine; what is fixed is their form.
TEST(WindowsSystemMessage, LowerCaseWithoutFullStopOrLineEnd) {
  for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                           ERROR_ALREADY_EXISTS, ERROR_INVALID_NAME, ERROR_DISK_FULL}) {
    SCOPED_TRACE(code);
    wchar_t raw[512];
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, raw, 512, nullptr);
    ASSERT_GT(length, 0u);
    std::string expected = windows::Utf8(std::wstring_view(raw, length));
    while (!expected.empty() &&
           std::string_view(". \r\n").find(expected.back()) != std::string::npos) {
      expected.pop_back();
    }
    for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string message = windows::SystemMessage(code);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message, expected);
    EXPECT_EQ(windows::FileOpError("open", "out/x.zip", code).Message(),
              "open out/x.zip: " + message);
  }
  EXPECT_EQ(windows::SystemMessage(0x2A0B0C0D), "system error 705367053");
}

TEST(WindowsFiles, CreateErrorsNameTheWordAndThePath) {
  ScratchDir scratch;
  struct Case {
    std::string path;
    std::string message;
  };
  const std::string notFound = windows::SystemMessage(ERROR_PATH_NOT_FOUND);
  const std::vector<Case> cases = {
      {scratch / "no/f", notFound},
      {scratch / "no\\f", notFound},
      // A question mark that an archive name kept from its link's query.
      {scratch / "x.zip?x=1", windows::SystemMessage(ERROR_INVALID_NAME)},
      {scratch.path(), "is a directory"},
      {scratch.path() + "\\", "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OutputFile::Create(c.path).error.Message(), "open " + c.path + ": " + c.message);
  }
  EXPECT_FALSE(WideExists(windows::Wide(scratch / "no")));
  EXPECT_TRUE(test::IsDirectory(scratch.path()));
}

TEST(WindowsFiles, DeviceNamesAreNoFiles) {
  ScratchDir scratch;
  EXPECT_EQ(OutputFile::Create(scratch / "nul").error.Message(),
            "open " + scratch / "nul" + ": is a device, not a file");
  // The console may be missing, so that opening it fails in the system already.
  for (const std::string name : {"NUL", "con", "Aux"}) {
    SCOPED_TRACE(name);
    const std::string path = scratch / name;
    const Error err = OutputFile::Create(path).error;
    ASSERT_TRUE(err);
    EXPECT_TRUE(err.Message().starts_with("open " + path + ": ")) << err.Message();
  }
}

TEST(WindowsFiles, OtherErrors) {
  ScratchDir scratch;
  const std::string missing = scratch / "missing";
  const std::string notFound = windows::SystemMessage(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadWholeFile(missing).error.Message(), "open " + missing + ": " + notFound);
  EXPECT_EQ(ReadWholeFile(scratch.path()).error.Message(),
            "read " + scratch.path() + ": is a directory");
  EXPECT_EQ(RemoveFile(missing).Message(), "remove " + missing + ": " + notFound);
  WriteFile(scratch / "file", "x");
  for (const std::string& path : {scratch / "file", scratch / "file/sub", scratch / "file\\a/b"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(MakeDirectories(path).Message(),
              "mkdir " + scratch / "file" + ": " + windows::SystemMessage(ERROR_ALREADY_EXISTS));
  }
}

TEST(WindowsFiles, NamesAreUtf8WithBrokenBytesReplaced) {
  ScratchDir scratch;
  const std::wstring wideDir = windows::Wide(scratch.path());
  ASSERT_FALSE(OutputFile::Create(scratch / "caf\xc3\xa9 \xe2\x98\x83.txt").error);
  EXPECT_TRUE(WideExists(wideDir + L"/caf\u00e9 \u2603.txt"));
  ASSERT_FALSE(OutputFile::Create(scratch / "bad\xff.txt").error);
  EXPECT_TRUE(WideExists(wideDir + L"/bad\uFFFD.txt"));
  EXPECT_TRUE(PathExists(scratch / "bad\xfe.txt")) << "the same name once replaced";
  ASSERT_FALSE(MakeDirectories(scratch / "\xe2\x82\xac/d"));
  EXPECT_TRUE(WideExists(wideDir + L"/\u20ac/d"));
  EXPECT_FALSE(RemoveFile(scratch / "bad\xff.txt"));
  EXPECT_FALSE(WideExists(wideDir + L"/bad\uFFFD.txt"));
}

TEST(WindowsFiles, DrivesAndBothSeparators) {
  ScratchDir scratch;
  const std::string full = FullPath(scratch);
  ASSERT_GE(full.size(), 3u);
  ASSERT_EQ(full[1], ':') << full;
  EXPECT_FALSE(MakeDirectories(full + "\\w\\x/y\\"));
  EXPECT_TRUE(test::IsDirectory(scratch / "w/x/y"));
  EXPECT_FALSE(MakeDirectories(full.substr(0, 3))) << "the drive's root exists";
  EXPECT_FALSE(MakeDirectories(full.substr(0, 2) + "\\"));

  const std::string absent = AbsentDrive();
  if (absent.empty()) GTEST_SKIP() << "every drive letter from Q to Y is in use";
  const Error err = MakeDirectories(absent + "\\a\\b");
  ASSERT_TRUE(err);
  EXPECT_TRUE(err.Message().starts_with("mkdir " + absent + "\\a: ")) << err.Message();
}

TEST(WindowsFiles, OthersMayReadAndWriteWhileTheFileIsOpen) {
  ScratchDir scratch;
  const std::string path = scratch / "shared";
  Result<OutputFile> file = OutputFile::Create(path);
  ASSERT_FALSE(file.error);
  ASSERT_FALSE(file.value.Write("written", 7));
  EXPECT_EQ(ReadWholeFile(path).value, "written");
  Result<OutputFile> again = OutputFile::Create(path);
  EXPECT_FALSE(again.error) << again.error.Message();
}

}  // namespace
}  // namespace orvane
