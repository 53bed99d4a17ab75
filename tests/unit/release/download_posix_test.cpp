#include "release/download.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvane
