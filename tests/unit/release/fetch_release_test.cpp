#include "release/fetch_release.h"

#include <gtest/gtest.h>

#include "base/path.h"

namespace orvane {
namespace {

TEST(DeriveReleaseNames, TakesTheRawTextAfterTheLastSlash) {
  struct Case {
    const char* link;
    const char* filename;
    const char* extension;
    const char* filenameNoExt;
  };
  const Case cases[] = {
      {"https://h/a/orvanedb-2.6.1.zip", "orvanedb-2.6.1.zip", ".zip", "orvanedb-2.6.1"},
      {"https://h/orvanedb-2.6.1.zip?x=1", "orvanedb-2.6.1.zip?x=1", ".zip?x=1", "orvanedb-2.6.1"},
      {"https://h/x.tar.gz", "x.tar.gz", ".gz", "x.tar"},
      {"https://h/dir/", "", "", ""},
      {"", "", "", ""},
      {"noslash.zip", "noslash.zip", ".zip", "noslash"},
      {"https://h/.zip", ".zip", ".zip", ""},
      {"https://h/plain", "plain", "", "plain"},
      {"https://h/a%2Fb.zip", "a%2Fb.zip", ".zip", "a%2Fb"},
  };
  for (const Case& c : cases) {
    const ReleaseNames names = DeriveReleaseNames(c.link);
    EXPECT_EQ(names.filename, c.filename) << c.link;
    EXPECT_EQ(names.extension, c.extension) << c.link;
    EXPECT_EQ(names.filenameNoExt, c.filenameNoExt) << c.link;
  }
}

json::Value Entry(json::Value downloads) {
  json::Object entry;
  entry.emplace("version", json::Value("2.6.1"));
  entry.emplace("downloads", std::move(downloads));
  return json::Value(std::move(entry));
}

TEST(FetchRelease, RefusesAnArchiveNameOfDotDotBeforeTouchingTheDisk) {
  json::Object downloads;
  downloads.emplace("linux_x86_64", json::Value("https://h/a/.."));
  const Result<bool> fetched =
      FetchRelease(Entry(json::Value(downloads)), "linux_x86_64", "/nonexistent-output", false);
  EXPECT_FALSE(fetched.value);
  EXPECT_EQ(fetched.error.Message(),
            "refusing archive name \"..\": it would lead outside the output directory");
}

// The platform key and the archive name are quoted as every other text in a message, so that a
// hostile name cannot disturb the terminal.
TEST(FetchRelease, QuotesThePlatformKeyWithEscapes) {
  const std::string platform = "linux_\"x86\"\x1b[2J";
  const std::string quoted = R"("linux_\"x86\"\x1b[2J")";
  const Result<bool> notObject =
      FetchRelease(Entry(json::Value("x")), platform, "/nonexistent", false);
  EXPECT_EQ(notObject.error.Message(),
            "release 2.6.1: \"downloads\" is not a JSON object, so it has no link for platform " +
                quoted);
  json::Object downloads;
  downloads.emplace(platform, json::Value(1.0));
  const Result<bool> notText =
      FetchRelease(Entry(json::Value(downloads)), platform, "/nonexistent", false);
  EXPECT_EQ(notText.error.Message(),
            "release 2.6.1: the download link for platform " + quoted + " is not JSON text");
}

TEST(FetchRelease, QuotesARefusedArchiveNameWithEscapesWhereBackslashesSeparate) {
  if (!kHostHasBackslashSeparator) GTEST_SKIP() << "only \"..\" is refused on this host";
  json::Object downloads;
  downloads.emplace("win32_x86_64", json::Value("https://h/a\\b\x1b[2J.zip"));
  const Result<bool> fetched =
      FetchRelease(Entry(json::Value(downloads)), "win32_x86_64", "/nonexistent-output", false);
  EXPECT_FALSE(fetched.value);
  EXPECT_EQ(
      fetched.error.Message(),
      R"(refusing archive name "a\\b\x1b[2J.zip": it would lead outside the output directory)");
}

TEST(FetchRelease, AnEmptyArchiveNameFindsTheOutputDirectoryPresent) {
  json::Object downloads;
  downloads.emplace("linux_x86_64", json::Value("https://h/dir/"));
  testing::internal::CaptureStdout();
  const Result<bool> fetched =
      FetchRelease(Entry(json::Value(downloads)), "linux_x86_64", ".", true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "2.6.1 already exists at ..\n");
  EXPECT_FALSE(fetched.value);
  EXPECT_FALSE(fetched.error);
}

}  // namespace
}  // namespace orvane
