#include "net/url.h"

#include <gtest/gtest.h>

namespace orvane::net {
namespace {

TEST(ParseUrl, PiecesOfAnAbsoluteUrl) {
  const Result<Url> got = ParseUrl("HTTPS://us%40er:p%3Ass@Example.COM:8443/a%20b/c?x=1&y#frag");
  ASSERT_FALSE(got.error) << got.error.Message();
  const Url& url = got.value;
  EXPECT_EQ(url.scheme, "https");
  EXPECT_TRUE(url.hasUser);
  EXPECT_EQ(url.user, "us@er");
  EXPECT_EQ(url.password, "p:ss");
  EXPECT_EQ(url.host, "Example.COM:8443");
  EXPECT_EQ(url.Hostname(), "Example.COM");
  EXPECT_EQ(url.Port(), "8443");
  EXPECT_EQ(url.RequestUri(), "/a%20b/c?x=1&y");
  EXPECT_EQ(url.String(true), "https://Example.COM:8443/a%20b/c?x=1&y");
}

TEST(ParseUrl, RequestTargets) {
  const struct {
    const char* url;
    const char* target;
  } cases[] = {
      {"http://h", "/"},
      {"http://h?", "/?"},
      {"http://h/a b", "/a%20b"},
      {"http://h/x;p=1!$&'()*+,=:@", "/x;p=1!$&'()*+,=:@"},
      {"http://h/%7e/?q=%zz", "/%7e/?q=%zz"},
      // The query goes as written, bytes above 0x7f too; only a space, which would end the
      // request target, is escaped.
      {"http://h/p/q?name=\xC3\xA9t\xC3\xA9/r.zip", "/p/q?name=\xC3\xA9t\xC3\xA9/r.zip"},
      {"http://h/?a b\x80\xff", "/?a%20b\x80\xff"},
      {"http://[::1]:80/v6#f", "/v6"},
  };
  for (const auto& c : cases) {
    const Result<Url> got = ParseUrl(c.url);
    ASSERT_FALSE(got.error) << c.url << ": " << got.error.Message();
    EXPECT_EQ(got.value.RequestUri(), c.target) << c.url;
  }
  EXPECT_EQ(EscapeNonAscii("/q?n=\xC3\xA9 %zz\x7f\x80\xFF"), "/q?n=%C3%A9 %zz\x7f%80%FF");
  const Url v6 = ParseUrl("https://[::1]:8443/").value;
  EXPECT_EQ(v6.Hostname(), "::1");
  EXPECT_EQ(v6.Port(), "8443");
}

TEST(ParseUrl, FailuresAreParseErrorsForTheText) {
  const struct {
    const char* url;
    const char* message;
  } cases[] = {
      {":foo", "parse :foo: missing protocol scheme"},
      {"http://h/%zz", "parse http://h/%zz: invalid URL escape \"%zz\""},
      {"http://h/%4", "parse http://h/%4: invalid URL escape \"%4\""},
      {"http://h:8x/", "parse http://h:8x/: invalid port \":8x\" after host"},
      {"http://a b/", "parse http://a b/: invalid character \" \" in host name"},
      {"http://h/\n", "parse http://h/\\x0a: invalid control character in URL"},
      {"a:b/c:d", nullptr},  // an opaque URL is no parse failure
      {"x/a:b", nullptr},
      {"a:b:c", nullptr},
      {"1a:b", "parse 1a:b: first path segment in URL cannot contain colon"},
  };
  for (const auto& c : cases) {
    const Result<Url> got = ParseUrl(c.url);
    if (c.message == nullptr) {
      EXPECT_FALSE(got.error) << c.url;
      continue;
    }
    ASSERT_TRUE(got.error) << c.url;
    EXPECT_TRUE(got.error.IsRequest());
    EXPECT_EQ(got.error.Op(), "parse");
    if (std::string_view(c.url).find('\n') == std::string_view::npos) {
      EXPECT_EQ(got.error.Url(), c.url);
    }
    EXPECT_EQ(got.error.Message(), c.message);
  }
}

TEST(ParseUrl, ThePasswordIsLeftOutOfParseErrors) {
  const Result<Url> got = ParseUrl("http://user:secret@h/%zz");
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error.Message(), "parse http://user@h/%zz: invalid URL escape \"%zz\"");
}

// Reference resolution examples of RFC 3986 section 5.4, and a few of our own.
TEST(ResolveReference, Rfc3986Examples) {
  const Url base = ParseUrl("http://a/b/c/d;p?q").value;
  const struct {
    const char* ref;
    const char* want;
  } cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {";x", "http://a/b/c/;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"https://other:9/x?z", "https://other:9/x?z"},
  };
  for (const auto& c : cases) {
    const Result<Url> ref = ParseUrl(c.ref);
    ASSERT_FALSE(ref.error) << c.ref;
    EXPECT_EQ(ResolveReference(base, ref.value).String(), c.want) << c.ref;
  }
}

TEST(ResolveReference, RelativeLocationKeepsSchemeHostAndUser) {
  const Url base = ParseUrl("https://u:p@h:444/a?q#f").value;
  const Url next = ResolveReference(base, ParseUrl("/b").value);
  EXPECT_EQ(next.String(), "https://u:p@h:444/b");
  EXPECT_TRUE(next.hasUser);
  EXPECT_EQ(next.String(true), "https://h:444/b");
}

TEST(HostClasses, LoopbackAndIpLiterals) {
  for (const char* host : {"localhost", "LOCALHOST", "127.0.0.1", "127.9.8.7", "::1"}) {
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  }
  for (const char* host : {"localhost.", "128.0.0.1", "::2", "proxied.test", ""}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
  EXPECT_TRUE(IsIpLiteral("10.1.2.3"));
  EXPECT_TRUE(IsIpLiteral("fe80::1"));
  EXPECT_FALSE(IsIpLiteral("example.com"));
}

TEST(ParseUrl, WhereAConnectionGoes) {
  const struct {
    const char* url;
    const char* port;
    const char* hostPort;
  } cases[] = {
      {"https://h.example/x", "443", "h.example:443"},
      {"http://h.example", "80", "h.example:80"},
      {"HTTPS://h.example:8443/", "8443", "h.example:8443"},
      {"http://[::1]/", "80", "[::1]:80"},
      {"https://[fe80::1]:9/", "9", "[fe80::1]:9"},
      {"https://127.0.0.1:0/", "0", "127.0.0.1:0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const Result<Url> got = ParseUrl(c.url);
    ASSERT_FALSE(got.error) << got.error.Message();
    EXPECT_EQ(EffectivePort(got.value), c.port);
    EXPECT_EQ(HostPort(got.value), c.hostPort);
  }
}

}  // namespace
}  // namespace orvane::net
