#include "release/download.h"

#include <gtest/gtest.h>

#include <chrono>

#include "net/body_stall.h"
#include "support/fixtures.h"
#include "support/scratch.h"

namespace orvane {
namespace {

using test::ReadFile;
using test::ReleaseServer;
using test::ScratchDir;
using test::WriteFile;

class DownloadFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TrustTestCaDirectly(); }
  ScratchDir scratch;
  ReleaseServer server;
};

TEST_F(DownloadFileTest, SavesTheBodyWhateverTheStatus) {
  server.SetRoutes(R"({"/ok": {"body_size": 200000},
                       "/page": {"status": 404, "reason": "Not Found", "body": "<html>no</html>"},
                       "/empty": {"body": ""},
                       "/zipped": {"body": "plain text after decoding", "gzip": true}})");
  ASSERT_FALSE(DownloadFile(server.base() + "/ok", scratch / "ok.bin"));
  EXPECT_EQ(ReadFile(scratch / "ok.bin").size(), 200000u);
  ASSERT_FALSE(DownloadFile(server.base() + "/page", scratch / "page.zip"));
  EXPECT_EQ(ReadFile(scratch / "page.zip"), "<html>no</html>");
  ASSERT_FALSE(DownloadFile(server.base() + "/empty", scratch / "empty.zip"));
  EXPECT_TRUE(test::Exists(scratch / "empty.zip"));
  EXPECT_EQ(ReadFile(scratch / "empty.zip"), "");
  ASSERT_FALSE(DownloadFile(server.base() + "/zipped", scratch / "z.txt"));
  EXPECT_EQ(ReadFile(scratch / "z.txt"), "plain text after decoding");
}

TEST_F(DownloadFileTest, AShortBodyKeepsWhatArrived) {
  server.SetRoutes(R"({"/short": {"body": "0123456789", "truncate": 4}})");
  const Error err = DownloadFile(server.base() + "/short", scratch / "short.zip");
  EXPECT_EQ(err.Message(), "unexpected EOF");
  EXPECT_EQ(ReadFile(scratch / "short.zip"), "0123");
}

TEST_F(DownloadFileTest, AnOldFileIsTruncatedBeforeTheRequest) {
  WriteFile(scratch / "old.zip", "left over from an earlier run");
  const std::string url = "https://127.0.0.1:1/unreachable.zip";
  const Error err = DownloadFile(url, scratch / "old.zip");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message().rfind("Get " + url + ": ", 0), 0u) << err.Message();
  EXPECT_TRUE(test::Exists(scratch / "old.zip"));
  EXPECT_EQ(ReadFile(scratch / "old.zip"), "");
}

TEST_F(DownloadFileTest, FileErrorsComeBeforeAnyRequest) {
  server.SetRoutes(R"({"*": {"body": "x"}})");
  const std::string missing = scratch / "nowhere/x.zip";
  EXPECT_EQ(DownloadFile(server.base() + "/x", missing).Message(),
            "open " + missing + ": no such file or directory");
  ASSERT_EQ(test::RunCommand({"mkdir", scratch / "dir.zip"}).exitStatus, 0);
  EXPECT_EQ(DownloadFile(server.base() + "/x", scratch / "dir.zip").Message(),
            "open " + scratch / "dir.zip" + ": is a directory");
  EXPECT_TRUE(server.Requests().empty());
}

// The real stall limit is a minute; these tests pass a short one.
constexpr std::chrono::milliseconds kShortStallLimit{2000};

TEST_F(DownloadFileTest, ABodyThatStopsFailsOnceNothingArrivedForTheStallLimit) {
  EXPECT_EQ(net::BodyStallError(kArchiveStallLimit).Message(), "no data arrived for 60 s");
  server.SetRoutes(R"({"/stops": {"body": "0123456789 and the rest never comes",
                                  "stall_after": 10}})");
  const auto start = std::chrono::steady_clock::now();
  const Error err = DownloadFile(server.base() + "/stops", scratch / "stops.zip", kShortStallLimit);
  EXPECT_GE(std::chrono::steady_clock::now() - start, kShortStallLimit);
  EXPECT_EQ(err.Message(), "no data arrived for 2 s");
  EXPECT_EQ(ReadFile(scratch / "stops.zip"), "0123456789");
}

TEST_F(DownloadFileTest, ASlowBodyThatKeepsMovingIsNeverCutOff) {
  // One byte every 0.1 s: the whole body takes longer than the stall limit.
  const std::string body = "abcdefghijklmnopqrstuvwxyz0123";
  server.SetRoutes(R"({"/slow": {"body": ")" + body + R"(", "pace": [1, 0.1]}})");
  const auto start = std::chrono::steady_clock::now();
  const Error err = DownloadFile(server.base() + "/slow", scratch / "slow.zip", kShortStallLimit);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_GT(std::chrono::steady_clock::now() - start, kShortStallLimit);
  EXPECT_EQ(ReadFile(scratch / "slow.zip"), body);
}

}  // namespace
}  // namespace orvane
