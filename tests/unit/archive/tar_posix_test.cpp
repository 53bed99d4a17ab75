/*
 * Tests how archives that are not zips are handed to an external tar: the choice by name, the
 * lookup on the search path, and what the started program receives. Apart from two runs that rely
 * on the installed tar, a shell script named tar takes its place and writes its arguments, streams
 * and working directory to a log. The log serves as evidence twice over: its lines show what was
 * passed, and its absence shows that no program ran. Tests that reuse a log therefore delete it
 * before each run.
 */
#include "archive/tar.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "archive/extract.h"
#include "archive/program_lookup.h"
#include "support/process.h"
#include "support/scratch.h"

namespace orvane::archive {
namespace {

using test::Exists;
using test::Lines;
using test::ReadFile;
using test::ScopedCwd;
using test::WriteFile;

// A stand-in for tar that records its arguments, where its standard streams lead and its
// working directory, one per line, then exits with `status`.
void WriteFakeTar(const std::string& path, const std::string& log, int status = 0) {
  // Inside $(...) the variable $$ is still the process id of the script itself, which is why its
  // own streams can be looked up from there.
  std::string script = "#!/bin/sh\n";
  // Read in a subshell, so that the script's own redirections do not show.
  script += "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n";
  // printf repeats its format for each argument, so a run with -xf, archive, -C and directory logs
  // eight lines: four arguments, three streams and the working directory. The log's path stands in
  // single quotes and must not contain one.
  script += "printf '%s\\n' \"$@\" \"$streams\" \"$(pwd)\" > '" + log + "'\n";
  script += "exit " + std::to_string(status) + "\n";
  WriteFile(path, script);
  ::chmod(path.c_str(), 0755);
}

// Makes `dir` holding a stand-in tar that logs to `log`; returns `dir`.
std::string FakeTarDir(const std::string& dir, const std::string& log) {
  std::filesystem::create_directories(dir);
  WriteFakeTar(dir + "/tar", log);
  return dir;
}

// Sets an environment variable for the rest of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied at once, because the setenv() that follows may invalidate the
    // pointer from getenv(). An unset variable leaves old_ empty, which the destructor needs to
    // tell it from one set to "".
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

const char* kNotFound = "exec: \"tar\": executable file not found in $PATH";

TEST(TarTest, RealTarUnpacksATarGzWithBlanksInItsPaths) {
  test::ScratchDir scratch;
  const std::string source = scratch / "src dir";
  std::filesystem::create_directories(source + "/rel 1.0/bin");
  WriteFile(source + "/rel 1.0/bin/tool", "tool bytes");
  std::filesystem::create_directories(scratch / "my archives");
  std::filesystem::create_directories(scratch / "out dir");
  // Source, archive and output directory all contain blanks, so a command line split at blanks
  // anywhere would fail.
  const std::string archive = scratch / "my archives/rel 1.0.tar.gz";
  const test::CommandResult made =
      test::RunCommand({"tar", "-czf", archive, "-C", source, "rel 1.0"});
  ASSERT_EQ(made.exitStatus, 0) << made.err;

  const Error err = ExtractFile(archive, scratch / "out dir");
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(ReadFile(scratch / "out dir/rel 1.0/bin/tool"), "tool bytes");
  EXPECT_FALSE(Exists(archive));
}

TEST(TarTest, FailingArchiveReportsTheExitStatusAndStays) {
  test::ScratchDir scratch;
  const std::string archive = scratch / "broken.tar.gz";
  WriteFile(archive, "<html>not a tar archive</html>\n");
  // 2 is the status with which GNU tar reports a fatal error. It is passed on as text, and a
  // status other than 0 keeps the archive.
  EXPECT_EQ(ExtractFile(archive, scratch.path()).Message(), "exit status 2");
  EXPECT_TRUE(Exists(archive));
}

TEST(TarTest, EveryNameButDotZipGoesToTar) {
  test::ScratchDir scratch;
  const std::string log = scratch / "log";
  const std::string bin = FakeTarDir(scratch / "bin", log);
  ScopedEnv path("PATH", bin);
  // The suffix is compared with its case, so "x.ZIP" is not a zip here, and "x.zip.gz" does not
  // end in .zip.
  for (const std::string name : {"x.ZIP", "x.Zip", "x.tar.gz", "x.tgz", "x", "x.zip.gz"}) {
    SCOPED_TRACE(name);
    const std::string archive = scratch / name;
    WriteFile(archive, "archive");
    // Without this the log of the previous name could pass for this run's.
    std::filesystem::remove(log);
    const Error err = ExtractFile(archive, scratch / "out");
    EXPECT_FALSE(err) << err.Message();
    EXPECT_EQ(Lines(ReadFile(log)).at(1), archive);
    EXPECT_FALSE(Exists(archive));
  }
  std::filesystem::remove(log);
  WriteFile(scratch / "x.zip", "not a zip");
  EXPECT_EQ(ExtractFile(scratch / "x.zip", scratch / "out").Message(), "zip: not a valid zip file");
  EXPECT_FALSE(Exists(log)) << "a .zip never goes to tar";
}

TEST(TarTest, ArgumentsStreamsAndWorkingDirectory) {
  test::ScratchDir scratch;
  const std::string log = scratch / "log";
  const std::string bin = FakeTarDir(scratch / "bin", log);
  // Quotes, a variable, a semicolon and a star would all be changed or acted on by a shell. Their
  // arrival in one piece shows that none stands between the tool and tar.
  const std::string archive = "rel 'quoted' \"x\" $HOME;*.tar.gz";
  const std::string outputDir = "out dir/ with spaces ";
  ScopedCwd cwd(scratch.path());
  const Error err = RunTarOnSearchPath(bin, archive, outputDir);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(Lines(ReadFile(log)),
            (std::vector<std::string>{"-xf", archive, "-C", outputDir, "/dev/null", "/dev/null",
                                      "/dev/null", std::filesystem::current_path().string()}));
}

// What the tool holds open (libcurl's sockets, an archive), marked close-on-exec or not, stays
// with the tool.
TEST(TarTest, HoldsNothingButTheThreeNullStreams) {
  test::ScratchDir scratch;
  const std::string bin = scratch / "bin";
  std::filesystem::create_directories(bin);
  test::WriteDescriptorListingProgram(bin + "/tar");
  // Neither the sockets nor the file below are opened close-on-exec, so a plain fork and exec
  // would pass all three on to the program.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const int file = ::open((scratch / "held").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  const Error err = RunTarOnSearchPath(bin, "a.tar", scratch.path());
  ::close(pair[0]);
  ::close(pair[1]);
  ::close(file);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(Lines(ReadFile(scratch / "descriptors")),
            (std::vector<std::string>{"0 /dev/null", "1 /dev/null", "2 /dev/null"}));
}

TEST(TarTest, LookupFollowsTheSearchPathOnly) {
  test::ScratchDir scratch;
  const std::string log = scratch / "log";
  const std::string here = scratch / "here";
  const std::string plain = scratch / "plain";
  const std::string runnable = scratch / "runnable";
  const std::string dirOnly = scratch / "dironly";
  // dironly/tar is a directory. It has execute bits like a program, so a lookup that checked
  // nothing but permissions would accept it.
  for (const std::string& d : {here, plain, runnable, dirOnly + "/tar"}) {
    std::filesystem::create_directories(d);
  }
  WriteFakeTar(here + "/tar", log);
  WriteFile(plain + "/tar", "#!/bin/sh\nexit 0\n");  // not executable
  WriteFakeTar(runnable + "/tar", log, 0);
  ScopedCwd cwd(here);

  struct Case {
    std::string searchPath;
    std::string error;  // "" for a run
  };
  // An empty search path has no entries and finds nothing, while an empty entry between two colons
  // stands for the working directory, as "." does. Entries that hold no runnable tar are passed
  // over, not treated as errors, so the third directory of plain:dironly:runnable is reached.
  const std::vector<Case> cases = {
      {scratch / "nowhere", kNotFound},  // tar in the working directory is not looked at
      {"", kNotFound},
      {plain, kNotFound},
      {dirOnly, kNotFound},
      {plain + ":" + dirOnly + ":" + runnable, ""},
      {scratch / "nowhere" + "::" + runnable, ""},  // the empty entry: the working directory
      {".", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.searchPath);
    std::filesystem::remove(log);
    EXPECT_EQ(RunTarOnSearchPath(c.searchPath, "a.tar", "out").Message(), c.error);
    // The log must exist exactly when no error is expected, so a run that fails silently or
    // happens unasked is caught.
    EXPECT_EQ(Exists(log), c.error.empty());
  }
}

TEST(TarTest, ProgramThatCannotStartOrFails) {
  test::ScratchDir scratch;
  std::filesystem::create_directories(scratch / "garbage");
  std::filesystem::create_directories(scratch / "fails");
  // Executable, but with neither a #! line nor a program header, so exec fails. A launcher that
  // fell back to the shell, as execvp() does, would not give the error expected below.
  WriteFile(scratch / "garbage/tar", std::string("\x01\x02\x03 not a program\n"));
  ::chmod((scratch / "garbage/tar").c_str(), 0755);
  WriteFakeTar(scratch / "fails/tar", scratch / "log", 3);

  EXPECT_EQ(RunTarOnSearchPath(scratch / "garbage", "a.tar", "out").Message(),
            "fork/exec " + scratch / "garbage/tar" + ": exec format error");
  EXPECT_EQ(RunTarOnSearchPath(scratch / "fails", "a.tar", "out").Message(), "exit status 3");
}

}  // namespace
}  // namespace orvane::archive
