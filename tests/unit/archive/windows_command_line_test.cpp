/*
 * Checks how separate arguments become one Windows command line string. The first test covers the
 * quoting of single arguments and then whole lines joined from them, where quotes appear only if
 * needed. The second covers lines that run a batch file through cmd.exe, where arguments are
 * always quoted and some are refused.
 */
#include "archive/windows_command_line.h"

#include <gtest/gtest.h>

namespace orvane::archive {
namespace {

TEST(CommandLineTest, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::string arg;
    std::string quoted;
  };
  // Backslashes double only in front of a quote, including the closing one. Two backslashes and a
  // quote inside an argument become five backslashes and a quote: four for the pair, one to escape
  // the quote.
  const std::vector<Case> cases = {
      {"-xf", "-xf"},
      {"C:\\out\\x.tar.gz", "C:\\out\\x.tar.gz"},
      {"a\\\\b", "a\\\\b"},
      {"", "\"\""},
      {"out dir", "\"out dir\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"\"", "\"\\\"\""},
      {"C:\\out dir\\", "\"C:\\out dir\\\\\""},
      {"a b\\\\", "\"a b\\\\\\\\\""},
      {"back\\\"quote", "\"back\\\\\\\"quote\""},
      {"x\\\\\" y", "\"x\\\\\\\\\\\" y\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(QuoteWindowsArgument(c.arg), c.quoted);
  }
  EXPECT_EQ(WindowsCommandLine({"tar", "-xf", "out dir/x.tar.gz", "-C", "out dir"}),
            "tar -xf \"out dir/x.tar.gz\" -C \"out dir\"");
  EXPECT_EQ(WindowsCommandLine({"my tar", "-C", ""}), "\"my tar\" -C \"\"");
}

TEST(CommandLineTest, BatchFilesGetEveryArgumentQuoted) {
  // With /s, cmd.exe strips the first and last quote after /c, hence the extra outer pair.
  const Result<std::string> line =
      BatchCommandLine("C:\\bin dir\\tar.bat", {"-xf", "out/x&calc&.tar.gz", "-C", "a|b^c"});
  ASSERT_FALSE(line.error);
  EXPECT_EQ(line.value,
            "cmd.exe /d /e:ON /v:OFF /s /c \"\"C:\\bin dir\\tar.bat\" \"-xf\" "
            "\"out/x&calc&.tar.gz\" \"-C\" \"a|b^c\"\"");
  for (const std::string& arg : {std::string("100%.tar"), std::string("a\"b"),
                                 std::string("line\nbreak"), std::string("cr\r")}) {
    SCOPED_TRACE(arg);
    const Result<std::string> refused = BatchCommandLine("tar.bat", {"-xf", arg});
    ASSERT_TRUE(refused.error);
    EXPECT_TRUE(refused.error.Message().ends_with(" cannot be passed to a batch file safely"))
        << refused.error.Message();
  }
  EXPECT_TRUE(BatchCommandLine("C:\\50%\\tar.bat", {}).error);
}

}  // namespace
}  // namespace orvane::archive
