#include "release/fetch_release.h"

#include <gtest/gtest.h>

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
