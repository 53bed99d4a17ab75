// The Windows build's command line under wine: arguments from the wide command line as UTF-8,
// the parser's texts on standard error and the run's lines on standard output, both with plain
// line feeds.
#include <gtest/gtest.h>

#include <string>

#include "support/fixtures.h"
#include "support/process.h"
#include "support/scratch.h"
#include "wine/wine_support.h"

namespace orvane::test {
namespace {

using wine::RunWindowsTool;

TEST(WindowsCommandLine, ParserErrorsAndUsageGoToStandardErrorWithLineFeeds) {
  const CommandResult run = RunWindowsTool({"-nosuch"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("flag provided but not defined: -nosuch\nUsage of ")) << run.err;
  EXPECT_NE(run.err.find("  -verbose=false: Verbose output for each fetch\n"), std::string::npos);
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
}

TEST(WindowsCommandLine, MissingOsOrArchPrintsTheShortUsage) {
  const CommandResult run = RunWindowsTool({"-os", "win32"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "Usage of orvane-fetch\n");
  EXPECT_TRUE(run.err.starts_with("  -arch=\"\": The CPU architecture")) << run.err;
}

TEST(WindowsCommandLine, ArgumentsOutsideAsciiArriveAsUtf8) {
  wine::TrustInPrefix(TestCerts::Get().ca);
  ScratchDir scratch;
  const std::string out = scratch / "r\xc3\xa9leases \xe2\x82\xac";  // "réleases €"
  ASSERT_EQ(RunCommand({"mkdir", "-p", out}).exitStatus, 0);
  ReleaseServer server;
  server.SetRoutes(R"({"/downloads": {"body": "{\"1.0\": {\"version\": \"1.0\", )"
                   R"(\"downloads\": {\"win32_x86_64-2008plus\": \"{base}/rel-1.0.zip\"}}}"}, )"
                   R"("/rel-1.0.zip": {"status": 404, "body": "gone"}})");
  const CommandResult run =
      RunWindowsTool({"-hostname", "127.0.0.1:" + std::to_string(server.port()), "-os", "win32",
                      "-arch", "x86_64", "-output", out, "-verbose"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // A 404 answer is still a download; the body is then no zip.
  EXPECT_NE(run.out.find("1.0 is new. Downloading to " + out + "/rel-1.0.zip.\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(Exists(out + "/rel-1.0.zip"));
  EXPECT_EQ(ReadFile(out + "/rel-1.0.zip"), "gone");
}

TEST(WindowsCommandLine, AClosedPortIsAConnectionFailure) {
  const CommandResult run =
      RunWindowsTool({"-hostname", "127.0.0.1:1", "-os", "linux", "-arch", "x86_64"});
  EXPECT_EQ(run.exitStatus, 0);
  const std::string uri = "https://127.0.0.1:1/downloads?api=true&latest_releases=true";
  EXPECT_EQ(run.out, "Failed to download release configuration from " + uri + ". Err: Get " + uri +
                         ": connect 127.0.0.1:1: connection refused\n");
}

}  // namespace
}  // namespace orvane::test
