#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "archive/extract.h"
#include "archive/tar.h"
#include "base/windows_api_windows.h"
#include "support/scratch.h"

namespace orvane::archive {
namespace {

using test::Exists;
using test::Lines;
using test::ReadFile;
using test::ScopedCwd;
using test::WriteFile;

const char* kNotFound = "exec: \"tar\": executable file not found in %PATH%";

// Sets (or, with nullopt, unsets) an environment variable for the rest of a test.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const std::optional<std::string>& value) : name_(name) {
    // An empty old value is treated like an unset one, so a variable that was set to nothing comes
    // back as unset.
    const std::string old = windows::EnvironmentValue(name);
    if (!old.empty()) old_ = old;
    ::SetEnvironmentVariableW(name, value ? windows::Wide(*value).c_str() : nullptr);
  }
  // Objects for the same variable may be nested: they are destroyed in reverse order, so each puts
  // back what the one before it had set.
  ~ScopedEnv() { ::SetEnvironmentVariableW(name_, old_ ? windows::Wide(*old_).c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const wchar_t* name_;
  std::optional<std::string> old_;
};

// Changes ASCII letters alone, so the bytes of a UTF-8 sequence stay as they are. Used on paths,
// whose case Windows ignores and may report differently from how the test spelled it.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The stand-in's record of one run.
struct StandinRun {
  std::string program;
  std::string cwd;
  // The kinds of the three standard handles, separated by blanks.
  std::string handles;
  std::vector<std::string> lines;  // the probe line, if any, then the arguments
};

std::vector<StandinRun> ReadRuns(const std::string& log) {
  std::vector<StandinRun> runs;
  const std::vector<std::string> lines = Lines(ReadFile(log));
  for (size_t i = 0; i + 3 <= lines.size();) {
    StandinRun run{lines[i], lines[i + 1], lines[i + 2], {}};
    for (i += 3; i < lines.size() && lines[i] != "end"; ++i) run.lines.push_back(lines[i]);
    ++i;
    runs.push_back(std::move(run));
  }
  return runs;
}

// Wine's ntdll exports this function and that of Windows does not.
bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class TarRunnerTest : public ::testing::Test {
 protected:
  // A copy of the stand-in at dir/name.
  void PlaceStandin(const std::string& dir, const std::string& name) {
    std::filesystem::create_directories(dir);
    // A failing ASSERT leaves just this helper, not the test that called it. FALSE lets the copy
    // replace an existing file.
    ASSERT_TRUE(::CopyFileW(windows::Wide(ORVANE_TAR_STANDIN).c_str(),
                            windows::Wide(dir + "/" + name).c_str(), FALSE))
        << windows::SystemMessage(::GetLastError());
  }

  // The program that the one run so far was.
  std::string RanProgram() {
    const std::vector<StandinRun> runs = ReadRuns(log_);
    // A count other than one is returned as text such as "(0 runs)", which matches no path and so
    // appears in the failure message.
    return runs.size() == 1 ? Lower(runs[0].program) : "(" + std::to_string(runs.size()) + " runs)";
  }

  // How Windows names dir/name in the stand-in's record.
  std::string Native(const std::string& dir, const std::string& name) {
    wchar_t full[MAX_PATH];
    const std::wstring wide = windows::Wide(dir + "\\" + name);
    // On success the returned length leaves out the terminating NUL, so it can bound the view
    // directly.
    const DWORD length = ::GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr);
    return Lower(windows::Utf8(std::wstring_view(full, length)));
  }

  // The order of these members matters: log_ is built from scratch_, and logEnv_ from log_. On the
  // way out the variables are restored before the folder object goes.
  test::ScratchDir scratch_;
  std::string log_ = scratch_ / "standin.log";
  ScopedEnv logEnv_{L"ORVANE_TAR_STANDIN_LOG", log_};
  // Unset so that values from the surrounding environment cannot change the exit status or, below,
  // the order of extensions.
  ScopedEnv exitEnv_{L"ORVANE_TAR_STANDIN_EXIT", std::nullopt};
  ScopedEnv pathExtEnv_{L"PATHEXT", std::nullopt};
};

TEST_F(TarRunnerTest, ArgumentsArriveWholeWithNullStreams) {
  const std::string bin = scratch_ / "bin dir";
  PlaceStandin(bin, "tar.exe");
  const std::string out = scratch_ / "out dir";
  std::filesystem::create_directories(out);
  struct Case {
    std::string filePath;
    std::string outputDir;
  };
  // Each case is hard to quote on a single command line: quotes, backslashes before a quote, an
  // empty argument, a tab and letters beyond ASCII. A backslash at the end is the subtle one: put
  // plainly between quotes, the path "out dir\" would have its closing quote read as part of the
  // text.
  const std::vector<Case> cases = {
      {out + "/x.tar.gz", out},
      {out + "/say \"hi\" \\\"there\\\".tar.gz", out},
      {"", out + "\\"},
      {out + "\\tab\there\\\\", out + "\\\\"},
      {out + "/caf\xc3\xa9 \xe2\x82\xac.tar.gz", out},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filePath);
    std::filesystem::remove(log_);
    std::filesystem::remove(out + "/unpacked.txt");
    const Error err = RunTarOnSearchPath(bin, c.filePath, c.outputDir);
    ASSERT_FALSE(err) << err.Message();
    const std::vector<StandinRun> runs = ReadRuns(log_);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(Lower(runs[0].program), Native(bin, "tar.exe"));
    // The program sees itself called "tar", although the file that ran was found by its full path.
    EXPECT_EQ(runs[0].lines,
              (std::vector<std::string>{"tar", "-xf", c.filePath, "-C", c.outputDir}));
    EXPECT_EQ(runs[0].handles, "char char char") << "the null device, not the test's pipes";
    EXPECT_EQ(Lower(runs[0].cwd), Lower(std::filesystem::current_path().string()));
    EXPECT_EQ(ReadFile(out + "/unpacked.txt"), c.filePath);
  }
}

TEST_F(TarRunnerTest, InheritsOnlyTheNullDevice) {
  const std::string bin = scratch_ / "bin";
  PlaceStandin(bin, "tar.exe");
  SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const windows::OwnedHandle event(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event.valid());
  const ScopedEnv probe(L"ORVANE_TAR_STANDIN_PROBE",
                        std::to_string(reinterpret_cast<uintptr_t>(event.get())));
  ASSERT_FALSE(RunTarOnSearchPath(bin, "a.tar", "out"));
  const std::vector<StandinRun> runs = ReadRuns(log_);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_FALSE(runs[0].lines.empty());
  if (runs[0].lines[0] == "probe open" && RunningUnderWine()) {
    GTEST_SKIP() << "wine hands every inheritable handle on, whatever the handle list says";
  }
  EXPECT_EQ(runs[0].lines[0], "probe closed");
}

TEST_F(TarRunnerTest, ExitStatusIsShownUnsigned) {
  const std::string bin = scratch_ / "bin";
  PlaceStandin(bin, "tar.exe");
  struct Case {
    std::string code;
    std::string message;
  };
  // Windows exit codes are 32 bits without a sign: 0xC0000005 must read 3221225477, where a signed
  // int would show -1073741819. Status 0 is success and gives no message.
  const std::vector<Case> cases = {
      {"0", ""},
      {"2", "exit status 2"},
      {"0xC0000005", "exit status 3221225477"},
      {"0xFFFFFFFF", "exit status 4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const ScopedEnv exitCode(L"ORVANE_TAR_STANDIN_EXIT", c.code);
    EXPECT_EQ(RunTarOnSearchPath(bin, "a.tar", "out").Message(), c.message);
  }
}

TEST_F(TarRunnerTest, LookupOrder) {
  const std::string a = scratch_ / "a";
  const std::string b = scratch_ / "b";
  // Directory a comes first on the path, so a lookup that asked merely whether the name exists
  // would stop there.
  std::filesystem::create_directories(a + "/tar.exe");  // a directory: never a candidate
  std::filesystem::create_directories(a + "/tar.com");
  PlaceStandin(b, "tar.exe");
  PlaceStandin(b, "tar.com");
  const std::string path = a + ";" + b;
  struct Case {
    std::optional<std::string> pathExt;
    std::string ran;
  };
  // Within one directory the order of PATHEXT decides. Unset or empty, it falls back to a list
  // that begins with .COM. Missing dots are added, empty items skipped and case ignored, so
  // "exe;;com" tries .exe first.
  const std::vector<Case> cases = {
      {std::nullopt, Native(b, "tar.com")},  // .COM;.EXE;.BAT;.CMD
      {"", Native(b, "tar.com")},           {".EXE;.COM", Native(b, "tar.exe")},
      {"exe;;com", Native(b, "tar.exe")},  // no dots, an empty item
      {";;.CoM", Native(b, "tar.com")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pathExt.value_or("(unset)"));
    std::filesystem::remove(log_);
    const ScopedEnv pathExt(L"PATHEXT", c.pathExt);
    const Error err = RunTarOnSearchPath(path, "a.tar", "out");
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(RanProgram(), c.ran);
  }
  // Both files in b are still there, but a program whose extension is not listed is not found.
  const ScopedEnv pathExt(L"PATHEXT", ".BAT;.CMD");
  EXPECT_EQ(RunTarOnSearchPath(path, "a.tar", "out").Message(), kNotFound);
}

TEST_F(TarRunnerTest, CurrentDirectoryOnlyWhenListed) {
  const std::string here = scratch_ / "here";
  const std::string elsewhere = scratch_ / "elsewhere";
  PlaceStandin(here, "tar.exe");
  std::filesystem::create_directories(elsewhere);
  const ScopedCwd cwd(here);
  struct Case {
    std::string path;
    bool found;
  };
  // tar.exe is in the current directory throughout, so the two misses show that it is not searched
  // unasked. An empty item before, after or between semicolons names it, while a wholly empty path
  // has no items.
  const std::vector<Case> cases = {
      {"", false},
      {elsewhere, false},
      {elsewhere + ";", true},
      {";" + elsewhere, true},
      {elsewhere + ";;" + elsewhere, true},
      {".", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::filesystem::remove(log_);
    const Error err = RunTarOnSearchPath(c.path, "a.tar", "out");
    if (c.found) {
      EXPECT_FALSE(err) << err.Message();
      EXPECT_EQ(RanProgram(), Native(here, "tar.exe"));
    } else {
      EXPECT_EQ(err.Message(), kNotFound);
      EXPECT_FALSE(Exists(log_));
    }
  }
}

TEST_F(TarRunnerTest, ProgramThatCannotStart) {
  const std::string bin = scratch_ / "bin";
  std::filesystem::create_directories(bin);
  WriteFile(bin + "/tar.exe", "not a program\n");
  const Error err = RunTarOnSearchPath(bin, "a.tar", "out");
  ASSERT_TRUE(err);
  // The extension is spelled as in the default PATHEXT list, not as on disk, hence "tar.EXE" for a
  // file written as tar.exe.
  EXPECT_TRUE(err.Message().starts_with("fork/exec " + bin + "\\tar.EXE: ")) << err.Message();
  // The reason after the prefix is the system's text and may vary; it just must not be empty.
  EXPECT_GT(err.Message().size(), ("fork/exec " + bin + "\\tar.EXE: ").size());
}

TEST_F(TarRunnerTest, BatchFileGetsItsArgumentsAndRunsNothingElse) {
  const std::string bin = scratch_ / "bin";
  PlaceStandin(bin, "tar.exe");
  // %* is the argument text as cmd received it, and %~dp0 the folder of the batch file, so the
  // record lands beside it whatever the working directory is.
  WriteFile(bin + "/tar.bat",
            "@echo off\r\n"
            "echo %*>\"%~dp0bat-args.txt\"\r\n"
            "exit /b 0\r\n");
  const ScopedEnv pathExt(L"PATHEXT", ".BAT;.EXE");
  const ScopedCwd cwd(scratch_.path());
  // Outside quotes cmd takes & as the end of a command, and the middle part would then create
  // injected.txt. Both folders where it could land are checked below.
  const std::string archive = "x&echo injected>injected.txt&.tar.gz";
  const Error err = RunTarOnSearchPath(bin, archive, "out dir");
  ASSERT_FALSE(err) << err.Message();
  EXPECT_FALSE(Exists(log_)) << "the batch file ran, not tar.exe";
  const std::string args = ReadFile(bin + "/bat-args.txt");
  EXPECT_TRUE(args.starts_with("\"-xf\" \"" + archive + "\" \"-C\" \"out dir\"")) << args;
  EXPECT_FALSE(Exists(scratch_ / "injected.txt"));
  EXPECT_FALSE(Exists(bin + "/injected.txt"));

  // cmd expands percent signs even inside quotes, so quoting cannot protect this argument and the
  // start is refused with an error that names it.
  const Error refused = RunTarOnSearchPath(bin, "100%.tar", "out");
  EXPECT_EQ(refused.Message(), "fork/exec " + bin +
                                   "\\tar.BAT: the argument \"100%.tar\" cannot be "
                                   "passed to a batch file safely");
}

TEST_F(TarRunnerTest, ExtractFileRunsTarFromThePathAndDeletesTheArchive) {
  const std::string bin = scratch_ / "bin";
  const std::string out = scratch_ / "out";
  PlaceStandin(bin, "tar.exe");
  std::filesystem::create_directories(out);
  const std::string archive = out + "/x.tar.gz";
  const ScopedEnv path(L"PATH", bin);
  // "x.ZIP" is among them because the choice of the zip way depends on the case of the suffix.
  for (const std::string name : {"x.tar.gz", "x.ZIP", "x.tgz", "x"}) {
    SCOPED_TRACE(name);
    WriteFile(out + "/" + name, "not really an archive");
    const Error err = ExtractFile(out + "/" + name, out);
    ASSERT_FALSE(err) << err.Message();
    EXPECT_FALSE(Exists(out + "/" + name));
    EXPECT_EQ(ReadFile(out + "/unpacked.txt"), out + "/" + name);
    // Removed so that the next name cannot be satisfied by this run's file.
    std::filesystem::remove(out + "/unpacked.txt");
  }

  WriteFile(archive, "kept");
  const ScopedEnv exitCode(L"ORVANE_TAR_STANDIN_EXIT", "2");
  EXPECT_EQ(ExtractFile(archive, out).Message(), "exit status 2");
  EXPECT_EQ(ReadFile(archive), "kept");

  // Declared after `path`, so it is undone first and PATH finally returns to the value it had
  // before the test.
  const ScopedEnv noPath(L"PATH", std::nullopt);
  EXPECT_EQ(ExtractFile(archive, out).Message(), kNotFound);
  EXPECT_TRUE(Exists(archive));
}

}  // namespace
}  // namespace orvane::archive
