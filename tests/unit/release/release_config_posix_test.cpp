#include "release/release_config.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "support/fixtures.h"

namespace orvane {
namespace {

TEST(ReleaseConfUrl, PutsTheHostnameInUnchanged) {
  const std::pair<const char*, const char*> cases[] = {
      {"releases.orvanedb.org",
       "https://releases.orvanedb.org/downloads?api=true&latest_releases=true"},
      {"h:8443", "https://h:8443/downloads?api=true&latest_releases=true"},
      {"h/mirror", "https://h/mirror/downloads?api=true&latest_releases=true"},
      {"h/", "https://h//downloads?api=true&latest_releases=true"},
      {"", "https:///downloads?api=true&latest_releases=true"},
  };
  for (const auto& [hostname, url] : cases) EXPECT_EQ(ReleaseConfUrl(hostname), url);
}

class GetReleaseConfTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TrustTestCaDirectly(); }
  test::ReleaseServer server;
  std::string url() const { return server.base() + "/downloads?api=true&latest_releases=true"; }
};

// A small gzip body can inflate to many GiB: past the bound the request fails instead of
// filling memory. Exactly at the bound the body is decoded (and found to be no JSON).
TEST_F(GetReleaseConfTest, ADecodedBodyPastTheBoundFails) {
  ASSERT_EQ(kReleaseConfBodyLimit, size_t{256} << 20);
  server.SetRoutes(R"({"/downloads": {"gzip_zeros": )" + std::to_string(kReleaseConfBodyLimit + 1) +
                   "}}");
  const Result<json::Object> over = GetReleaseConf(url(), false);
  EXPECT_EQ(over.error.Message(), "the release configuration is larger than 256 MiB");
  server.SetRoutes(R"({"/downloads": {"gzip_zeros": )" + std::to_string(kReleaseConfBodyLimit) +
                   "}}");
  const Result<json::Object> at = GetReleaseConf(url(), false);
  EXPECT_EQ(at.error.Message(), "invalid character '\\x00' looking for beginning of value");
}

// What a server may answer, and the Error value (empty: success) that it gives.
TEST_F(GetReleaseConfTest, AnswersAndTheirErrors) {
  struct Case {
    const char* route;
    const char* error;
  };
  const Case cases[] = {
      {R"({"status": 404, "reason": "Not Found", "body": "<html>missing</html>"})",
       "invalid character '<' looking for beginning of value"},
      {R"({"status": 204, "reason": "No Content", "no_body_length": true})", "EOF"},
      {R"({"body": " \r\n\t "})", "EOF"},
      {R"({"body": "{\"2.6\": {\"version\": \"2.6.1\"}}", "truncate": 10})", "unexpected EOF"},
      {R"({"body": "{\"2.6\": {\"version\": "})", "unexpected EOF"},
      {R"({"body": "[1, 2]"})", "json: cannot decode array into a map with text keys"},
      {R"({"body": "\"text\""})", "json: cannot decode string into a map with text keys"},
      {R"({"body": "{\"a\": 1e400}"})",
       "json: cannot decode number 1e400 into a double-precision value"},
      {R"({"body": "null"})", ""},
      {R"({"body": "{} trailing bytes"})", ""},
      {R"({"status": 500, "reason": "Oops", "body": "{\"error\": \"busy\"}"})", ""},
  };
  for (const Case& c : cases) {
    server.SetRoutes(std::string(R"({"/downloads": )") + c.route + "}");
    const Result<json::Object> conf = GetReleaseConf(url(), false);
    EXPECT_EQ(conf.error.Message(), c.error) << c.route;
    if (conf.error) {
      EXPECT_TRUE(conf.value.empty()) << c.route;
    }
  }
}

TEST_F(GetReleaseConfTest, DecodesAGzipBodyAndPrintsTheRequestLineFirst) {
  server.SetRoutes(R"({"/downloads": {"gzip": true, "body":
      "{\"2.6\": {\"version\": 2.10, \"downloads\": {\"linux_x86_64\": \"https:\\/\\/h\\/x.zip\"}}}"}})");
  testing::internal::CaptureStdout();
  const Result<json::Object> conf = GetReleaseConf(url(), true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Getting release configuration from " + url() + ".\n");
  ASSERT_FALSE(conf.error) << conf.error.Message();
  ASSERT_EQ(conf.value.count("2.6"), 1u);
  const json::Value& entry = conf.value.at("2.6");
  EXPECT_EQ(FormatValue(entry.Find("version")), "2.1");
  EXPECT_EQ(entry.Find("downloads")->Find("linux_x86_64")->AsString(), "https://h/x.zip");
}

TEST_F(GetReleaseConfTest, TheVerboseLineComesAlsoWhenTheRequestFails) {
  testing::internal::CaptureStdout();
  const Result<json::Object> conf = GetReleaseConf("https://u:pw@/downloads", true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Getting release configuration from https://u@/downloads.\n");
  EXPECT_EQ(conf.error.Message(), "Get https://u@/downloads: http: no Host in request URL");
}

}  // namespace
}  // namespace orvane
