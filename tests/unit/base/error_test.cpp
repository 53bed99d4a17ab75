#include "base/error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/url_text.h"

namespace orvane {
namespace {

TEST(Error, EmptyMeansSuccess) {
  EXPECT_TRUE(Error().ok());
  EXPECT_FALSE(Error());
  EXPECT_TRUE(Error::Text("x"));
}

TEST(Error, RequestErrorsComposeAndLeaveOutThePassword) {
  const Error cause = Error::Text("http: no Host in request URL");
  EXPECT_EQ(Error::Request("Get", "https:///downloads", cause).Message(),
            "Get https:///downloads: http: no Host in request URL");
  EXPECT_EQ(
      Error::Request("Get", "", Error::Text("302 response missing Location header")).Message(),
      "Get : 302 response missing Location header");
  const Error nested =
      Error::Request("Get", "https://u:pw@h/x", Error::Request("parse", "%zz", Error::Text("bad")));
  EXPECT_EQ(nested.Message(), "Get https://u@h/x: parse %zz: bad");
  ASSERT_NE(nested.Cause(), nullptr);
  EXPECT_EQ(nested.Cause()->Op(), "parse");
  EXPECT_EQ(Error::Request("Get", "x", Error::NoSystemRoots()).Cause()->kind(),
            Error::Kind::kNoSystemRoots);
}

TEST(RedactUrlPassword, LeavesOutOnlyThePassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://user:secret@host/x?y#z", "https://user@host/x?y#z"},
      {"https://user@host/x", "https://user@host/x"},
      {"https://:secret@host", "https://@host"},
      {"https://host/a:b@c", "https://host/a:b@c"},
      {"https://u:p@q@host/", "https://u@host/"},
      {"no scheme:x@y", "no scheme:x@y"},
      {"", ""},
  };
  for (const auto& [url, redacted] : cases) EXPECT_EQ(RedactUrlPassword(url), redacted) << url;
}

TEST(FileOpError, UsesTheLowerCaseSystemMessage) {
  EXPECT_EQ(FileOpError("open", "out/x.zip", ENOENT).Message(),
            "open out/x.zip: no such file or directory");
  EXPECT_EQ(FileOpError("open", "d", EISDIR).Message(), "open d: is a directory");
}

}  // namespace
}  // namespace orvane
