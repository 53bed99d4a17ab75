/*
 * Runs the built tool with many command lines and compares both output streams and the exit status
 * exactly. The table tests pair argument lists with one of three outcomes built by small helpers:
 * rejected by the parser, usage shown, or run started. The run cases aim at a local port where
 * nothing listens, so the connection error proves that parsing and the usage check were passed.
 * Two more tests cover the program path in the usage text and output pipes that are already
 * closed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace orvane::test {
namespace {

const char kOptionList[] =
    "  -arch=\"\": The CPU architecture (ex. x86_64, i686)\n"
    "  -hostname=\"releases.orvanedb.org\": The hostname of the release web server. Default: "
    "releases.orvanedb.org\n"
    "  -minVersion=\"\": The minimum major.minor version to download (ex. 2.4, 2.6)\n"
    "  -os=\"\": The operating system (ex. linux, win32, osx)\n"
    "  -output=\".\": The target directory for orvanedb releases\n"
    "  -verbose=false: Verbose output for each fetch\n";

// The path is a parameter because the usage repeats it as the program was started: the full tool
// path in the tables, "./name" in the relative start.
std::string ParserUsage(const std::string& programPath) {
  return "Usage of " + programPath + ":\n" + kOptionList;
}

struct Expected {
  std::string out;
  std::string err;
  int exitStatus;
};

// The parser rejects the command line: its error line (none for help), its usage text, 2.
Expected Rejected(const std::string& errorLine) {
  const std::string usage = ParserUsage(ToolPath());
  return {"", errorLine.empty() ? usage : errorLine + "\n" + usage, 2};
}
// Parsing succeeded but os or arch is empty.
Expected UsagePath() {
  // Here the heading goes to standard output, with a fixed name and no colon, and the list to
  // standard error; the parser's own usage goes entirely to standard error.
  return {"Usage of orvane-fetch\n", kOptionList, 0};
}
// Past the usage check: the run asks 127.0.0.1:1, where nothing listens, and says so.
Expected RunGoesOn() {
  const std::string uri = "https://127.0.0.1:1/downloads?api=true&latest_releases=true";
  return {"Failed to download release configuration from " + uri + ". Err: Get " + uri +
              ": connect 127.0.0.1:1: connection refused\n",
          "", 0};
}

struct Case {
  std::vector<std::string> args;
  Expected expected;
};

std::string Label(const std::vector<std::string>& args) {
  std::string label = "args:";
  for (const std::string& arg : args) label += " [" + arg + "]";
  return label;
}

void ExpectOutcomes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The trace names the arguments in a failure message, and the EXPECT checks let the remaining
    // cases run after a mismatch.
    SCOPED_TRACE(Label(c.args));
    const CommandResult result = RunTool(c.args);
    EXPECT_EQ(result.out, c.expected.out);
    EXPECT_EQ(result.err, c.expected.err);
    EXPECT_EQ(result.exitStatus, c.expected.exitStatus);
  }
}

// Flag names are case-sensitive, and errors name a flag with one dash even when two were typed:
// "--undefined=1" is reported as "-undefined". The raw strings hold a literal backslash, since the
// tool prints the tab and the byte 0xff as the escapes \t and \xff.
TEST(CommandLine, RejectedCommandLinesEndWithTheErrorLineUsageAndStatus2) {
  ExpectOutcomes({
      {{"---os", "linux"}, Rejected("bad flag syntax: ---os")},
      {{"-=x"}, Rejected("bad flag syntax: -=x")},
      {{"--=x", "-os", "linux"}, Rejected("bad flag syntax: --=x")},
      {{"-OS", "linux", "-arch", "x86_64"}, Rejected("flag provided but not defined: -OS")},
      {{"-os", "linux", "--undefined=1"}, Rejected("flag provided but not defined: -undefined")},
      {{"-os", "linux", "-arch"}, Rejected("flag needs an argument: -arch")},
      {{"-hostname"}, Rejected("flag needs an argument: -hostname")},
      {{"-verbose=yes", "-os", "linux", "-arch", "x86_64"},
       Rejected(
           R"(invalid boolean value "yes" for -verbose: ParseBool: parsing "yes": invalid syntax)")},
      {{"-verbose="},
       Rejected(R"(invalid boolean value "" for -verbose: ParseBool: parsing "": invalid syntax)")},
      {{"-verbose=\t\xff"},
       Rejected(
           R"(invalid boolean value "\t\xff" for -verbose: ParseBool: parsing "\t\xff": invalid syntax)")},
      // Only the first error is reported.
      {{"-OS", "---os"}, Rejected("flag provided but not defined: -OS")},
  });
}

// A value does not switch help off, as "-help=1" and "--h=no" show. In the last case help ends
// parsing before the undefined "-OS" is reached.
TEST(CommandLine, HelpRequestsPrintTheUsageAloneWithStatus2) {
  ExpectOutcomes({
      {{"-h"}, Rejected("")},
      {{"-help"}, Rejected("")},
      {{"--h"}, Rejected("")},
      {{"--help"}, Rejected("")},
      {{"-help=1"}, Rejected("")},
      {{"-os", "linux", "-arch", "x86_64", "--h=no", "-OS"}, Rejected("")},
  });
}

// Parsing stops at "--" or at the first argument that is not a flag, such as "linux" or "-", so
// later flags stay unset. With "-os -arch x86_64", os takes "-arch" as its value and "x86_64" then
// ends parsing, which leaves arch empty.
TEST(CommandLine, MissingOsOrArchTakesTheUsagePathWithStatus0) {
  ExpectOutcomes({
      {{}, UsagePath()},
      {{"-os", "linux"}, UsagePath()},
      {{"-arch", "x86_64"}, UsagePath()},
      // A boolean never takes the next argument: parsing ends at "false".
      {{"-verbose", "false", "-os", "linux", "-arch", "x86_64"}, UsagePath()},
      {{"--", "-os", "linux", "-arch", "x86_64"}, UsagePath()},
      {{"-os", "-arch", "x86_64"}, UsagePath()},
      {{"-os=", "-arch", "x86_64"}, UsagePath()},
      {{"-os", "linux", "-arch", ""}, UsagePath()},
      {{"linux", "-os", "linux", "-arch", "x86_64"}, UsagePath()},
      {{"-", "-os", "linux", "-arch", "x86_64"}, UsagePath()},
      // The list shows the default host name, not the one given.
      {{"-hostname", "example.test", "-os", "linux"}, UsagePath()},
      {{"-output=out", "-minVersion", "2.6", "-verbose=true", "-arch", "i386"}, UsagePath()},
  });
}

// The "-verbose" after "extra" and the "-OS" after "--" are past the end of parsing, so they
// neither add output nor raise an error. "-os=a=b" is split at its first "=", and a flag may be
// repeated.
TEST(CommandLine, CompleteCommandLinesGoOnToTheRun) {
  const std::string host = "127.0.0.1:1";
  ExpectOutcomes({
      {{"-hostname", host, "-os", "linux", "-arch", "x86_64", "extra", "-verbose"}, RunGoesOn()},
      {{"-hostname", host, "-os=a=b", "-arch", "x"}, RunGoesOn()},
      {{"-hostname", host, "-os", "linux", "-os", "win32", "--arch=amd64"}, RunGoesOn()},
      {{"-hostname", host, "-verbose=false", "-os", "Windows 7", "-arch", "i386", "--", "-OS"},
       RunGoesOn()},
  });
}

TEST(CommandLine, UsageNamesTheProgramPathAsGiven) {
  const std::string tool = ToolPath();
  // The tool is started from its own directory so that "./" plus its name resolves.
  const std::string dir = tool.substr(0, tool.rfind('/'));
  const std::string name = tool.substr(tool.rfind('/') + 1);
  CommandOptions options;
  options.cwd = dir;
  const CommandResult result = RunCommand({"./" + name, "-h"}, options);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, ParserUsage("./" + name));
  EXPECT_EQ(result.exitStatus, 2);
}

// Runs the tool with its standard output and standard error on pipes whose reading ends are
// already closed, and prints its exit status (negative for a signal).
CommandResult RunWithClosedOutput(const std::vector<std::string>& args) {
  // Python's subprocess gives the child default SIGPIPE handling, so the tool has to ignore the
  // signal itself; if it did not, a failed write would end it and the script would print -13.
  const char* script =
      "import os, subprocess, sys\n"
      "r, w = os.pipe()\n"
      "os.close(r)\n"
      "p = subprocess.run(sys.argv[1:], stdout=w, stderr=w)\n"
      "print(p.returncode)\n";
  // With "-c", Python's sys.argv[0] is "-c" itself, so sys.argv[1:] begins with the tool path.
  std::vector<std::string> argv{ORVANE_PYTHON, "-c", script, ToolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv);
}

// The three calls write on different paths: the usage text, a parser error, and the failed request
// of a run.
TEST(CommandLine, AClosedOutputChangesNoExitStatus) {
  EXPECT_EQ(RunWithClosedOutput({}).out, "0\n");
  EXPECT_EQ(RunWithClosedOutput({"-OS"}).out, "2\n");
  EXPECT_EQ(RunWithClosedOutput({"-hostname", "127.0.0.1:1", "-os", "linux", "-arch", "x"}).out,
            "0\n");
}

}  // namespace
}  // namespace orvane::test
