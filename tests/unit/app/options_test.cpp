/*
 * Runs tables of command lines through the option parser and compares values, error lines and the
 * printed option list. ParseWithToolOptions builds a new OptionSet for each command line, so no
 * case sees values left by another. The later tests build their own sets, to check the handles
 * that definitions return and the sorting and quoting of the list.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

struct Parsed {
  ParseOutcome outcome;
  std::string hostname, os, arch, minVersion, output;
  bool verbose = false;
};

// Defines the tool's options, parses, then copies each value out, since the set behind the handles
// ends with this call. The copies are made whatever the outcome, so callers must check outcome
// themselves.
Parsed ParseWithToolOptions(const std::vector<std::string>& args) {
  OptionSet set;
  const Options options = DefineOptions(set);
  Parsed parsed;
  parsed.outcome = set.Parse(args);
  parsed.hostname = *options.hostname;
  parsed.os = *options.os;
  parsed.arch = *options.arch;
  parsed.minVersion = *options.minVersion;
  parsed.output = *options.output;
  parsed.verbose = *options.verbose;
  return parsed;
}

// One accepted command line and the values it must leave. An empty os or arch means the option
// kept its default.
struct ValueCase {
  std::vector<std::string> args;
  std::string os;
  std::string arch;
  bool verbose;
  // Fields appear in the fixed order hostname, minVersion, output, separated by one space, and
  // only when they differ from their defaults.
  std::string extra = {};  // "field=value" checks for the rarer options
};

TEST(OptionParser, AcceptedCommandLinesGiveTheseValues) {
  // Parsing stops without an error at the first argument that is not an option, be it a word, "-"
  // or an empty string, and also after "--". So in the row with "extra", the later -verbose stays
  // false. A value is split off at the first "=" only, which makes -os=a=b give "a=b", and a
  // repeated option keeps its last value.
  const std::vector<ValueCase> cases = {
      {{}, "", "", false},
      {{"-os", "linux", "-arch", "x86_64"}, "linux", "x86_64", false},
      {{"--os", "linux", "--arch=x86_64"}, "linux", "x86_64", false},
      // A boolean never takes the next argument; "false" ends parsing.
      {{"-verbose", "false", "-os", "linux", "-arch", "x86_64"}, "", "", true},
      {{"-verbose=false", "-os", "linux"}, "linux", "", false},
      {{"-verbose=true", "-verbose=0"}, "", "", false},
      {{"--verbose", "-os=a"}, "a", "", true},
      {{"-os", "linux", "-arch", "x86_64", "extra", "-verbose"}, "linux", "x86_64", false},
      {{"--", "-os", "linux"}, "", "", false},
      {{"-os", "linux", "--", "-arch", "x86_64"}, "linux", "", false},
      // A text option takes the next argument whatever it looks like.
      {{"-os", "-arch", "x86_64"}, "-arch", "", false},
      {{"-os", "--", "-arch", "y"}, "--", "y", false},
      {{"-os", "", "-arch", "y"}, "", "y", false},
      {{"-os="}, "", "", false},
      {{"-os=a=b"}, "a=b", "", false},
      {{"-os", "linux", "-os", "win32"}, "win32", "", false},
      {{"-os", "linux", "-", "-arch", "x"}, "linux", "", false},
      {{"-os", "linux", "", "-arch", "x"}, "linux", "", false},
      // Values pass byte for byte: no trimming, no case folding.
      {{"-os", " Windows 7 ", "-arch", "AMD64"}, " Windows 7 ", "AMD64", false},
      {{"-os", "\xff\xfe", "-arch=\n"}, "\xff\xfe", "\n", false},
      {{"-hostname", "h:8443/x"}, "", "", false, "hostname=h:8443/x"},
      {{"-minVersion=2.6", "-output", "out/"}, "", "", false, "minVersion=2.6 output=out/"},
  };
  for (const ValueCase& c : cases) {
    std::string label;
    // Brackets make empty arguments visible in a failure: [-os][][-arch][y].
    for (const std::string& arg : c.args) label += "[" + arg + "]";
    SCOPED_TRACE(label);
    const Parsed parsed = ParseWithToolOptions(c.args);
    EXPECT_EQ(parsed.outcome.kind, ParseOutcome::Kind::kOk) << parsed.outcome.message;
    EXPECT_EQ(parsed.os, c.os);
    EXPECT_EQ(parsed.arch, c.arch);
    EXPECT_EQ(parsed.verbose, c.verbose);
    std::string extra;
    const auto note = [&extra](const std::string& field) {
      extra += (extra.empty() ? "" : " ") + field;
    };
    // Rows without an extra text are checked too: an option that changed unasked makes the string
    // non-empty and fails the row.
    if (parsed.hostname != kDefaultHostname) note("hostname=" + parsed.hostname);
    if (!parsed.minVersion.empty()) note("minVersion=" + parsed.minVersion);
    if (parsed.output != ".") note("output=" + parsed.output);
    EXPECT_EQ(extra, c.extra);
  }
}

TEST(OptionParser, EveryBooleanWordIsAccepted) {
  // The default is false, so true can only come from the word.
  for (const char* word : {"1", "t", "T", "TRUE", "true", "True"}) {
    EXPECT_TRUE(ParseWithToolOptions({std::string("-verbose=") + word}).verbose) << word;
  }
  for (const char* word : {"0", "f", "F", "FALSE", "false", "False"}) {
    // The bare -verbose first turns the option on; otherwise a word that was ignored would pass
    // unnoticed, as false is the default.
    EXPECT_FALSE(ParseWithToolOptions({"-verbose", std::string("-verbose=") + word}).verbose)
        << word;
  }
}

struct ErrorCase {
  std::vector<std::string> args;
  std::string line;
};

TEST(OptionParser, RejectedCommandLinesGiveThisErrorLine) {
  const std::vector<ErrorCase> cases = {
      {{"---os", "linux"}, "bad flag syntax: ---os"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"---"}, "bad flag syntax: ---"},
      {{"-OS", "linux"}, "flag provided but not defined: -OS"},
      {{"-Verbose"}, "flag provided but not defined: -Verbose"},
      {{"--nope=1"}, "flag provided but not defined: -nope"},
      {{"-helpme"}, "flag provided but not defined: -helpme"},
      {{"-os"}, "flag needs an argument: -os"},
      {{"-arch", "x", "--hostname"}, "flag needs an argument: -hostname"},
      {{"-verbose=yes"},
       R"(invalid boolean value "yes" for -verbose: ParseBool: parsing "yes": invalid syntax)"},
      {{"-verbose="},
       R"(invalid boolean value "" for -verbose: ParseBool: parsing "": invalid syntax)"},
      {{"--verbose=a\"b\\"},
       R"(invalid boolean value "a\"b\\" for -verbose: ParseBool: parsing "a\"b\\": invalid syntax)"},
      {{"-verbose= true"},
       R"(invalid boolean value " true" for -verbose: ParseBool: parsing " true": invalid syntax)"},
      // The first error wins; nothing after it is looked at.
      {{"-OS", "-=x"}, "flag provided but not defined: -OS"},
      {{"-verbose=no", "-os"},
       R"(invalid boolean value "no" for -verbose: ParseBool: parsing "no": invalid syntax)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.line);
    const Parsed parsed = ParseWithToolOptions(c.args);
    EXPECT_EQ(parsed.outcome.kind, ParseOutcome::Kind::kError);
    EXPECT_EQ(parsed.outcome.message, c.line);
  }
}

TEST(OptionParser, HelpInAnyFormIsAHelpRequest) {
  for (const char* arg : {"-h", "-help", "--h", "--help", "-help=1", "--h=", "-h=x=y"}) {
    SCOPED_TRACE(arg);
    // -OS would be an error if it were reached, so kHelp shows that parsing ends at the help
    // option. A value attached to help, as in -help=1, makes no difference.
    const Parsed parsed = ParseWithToolOptions({"-os", "linux", arg, "-OS"});
    EXPECT_EQ(parsed.outcome.kind, ParseOutcome::Kind::kHelp);
    EXPECT_EQ(parsed.outcome.message, "");
  }
}

// Callers keep the pointers from DefineText and DefineBool and read them after Parse, so an
// OptionSet must not move its values as it grows.
TEST(OptionParser, HandlesStayValidAndShowTheParsedValue) {
  OptionSet set;
  std::string* zeta = set.DefineText("zeta", "z", "last");
  // Defaults to true so that -flag=false makes a visible change.
  bool* flag = set.DefineBool("flag", true, "a flag defaulting to true");
  // Many more definitions must not move the earlier values.
  for (int i = 0; i < 100; ++i) set.DefineText("opt" + std::to_string(i), "", "");
  ASSERT_EQ(set.Parse({"-zeta=new", "-flag=false"}).kind, ParseOutcome::Kind::kOk);
  EXPECT_EQ(*zeta, "new");
  EXPECT_FALSE(*flag);
}

// Sorted by name, not by order of definition: "os" comes before "output" because 's' is less than
// 'u'. Text defaults stand in quotes, even empty ones, and the boolean default stands bare.
const char kToolOptionList[] =
    "  -arch=\"\": The CPU architecture (ex. x86_64, i686)\n"
    "  -hostname=\"releases.orvanedb.org\": The hostname of the release web server. Default: "
    "releases.orvanedb.org\n"
    "  -minVersion=\"\": The minimum major.minor version to download (ex. 2.4, 2.6)\n"
    "  -os=\"\": The operating system (ex. linux, win32, osx)\n"
    "  -output=\".\": The target directory for orvanedb releases\n"
    "  -verbose=false: Verbose output for each fetch\n";

TEST(OptionList, ShowsTheToolsOptionsInByteOrderWithTheirDefaults) {
  OptionSet set;
  DefineOptions(set);
  // Values given on the command line never show; the defaults do.
  ASSERT_EQ(set.Parse({"-hostname", "example.test", "-verbose", "-output=x"}).kind,
            ParseOutcome::Kind::kOk);
  EXPECT_EQ(set.OptionList(), kToolOptionList);
  // The usage text is one line with the program name as given, followed by the same list.
  EXPECT_EQ(set.UsageText("./bin/orvane-fetch"),
            std::string("Usage of ./bin/orvane-fetch:\n") + kToolOptionList);
}

// Defined as b, B, a but listed as B, a, b, since upper case letters have lower byte values. In
// the text default, the quotes, the tab and the backslash each come out as an escape, which keeps
// the entry on one line.
TEST(OptionList, QuotesTextDefaultsButNotBooleanOnes) {
  OptionSet set;
  set.DefineText("b", "say \"hi\"\t\\", "text");
  set.DefineBool("B", true, "upper case sorts first");
  set.DefineBool("a", false, "plain");
  EXPECT_EQ(set.OptionList(),
            "  -B=true: upper case sorts first\n"
            "  -a=false: plain\n"
            "  -b=\"say \\\"hi\\\"\\t\\\\\": text\n");
}

}  // namespace
}  // namespace orvane
