#include "net/proxy.h"

#include <gtest/gtest.h>

namespace orvane::net {
namespace {

std::string ProxyText(const ProxyConfig& config, const std::string& url) {
  const Result<std::optional<Url>> got = config.For(ParseUrl(url).value);
  if (got.error) return "error: " + got.error.Message();
  return got.value ? got.value->String() : "direct";
}

TEST(ProxyConfig, ExceptionEntries) {
  const ProxyConfig config("http://proxy.example:3128",
                           " B.c ,, .d.e:8080, f.g:1 ,[::5]:9,10.0.0.1");
  const struct {
    const char* url;
    bool direct;
  } cases[] = {
      {"https://b.c/x", true},       {"https://a.b.c/x", true},    {"https://ab.c/x", false},
      {"https://B.C:444/x", true},   {"https://d.e/", true},       {"https://x.d.e/", true},
      {"https://f.g:99/", true},     {"https://xf.g/", false},     {"https://[::5]/", true},
      {"http://10.0.0.1:81/", true}, {"http://10.0.0.2/", false},  {"http://localhost:1/", true},
      {"http://LocalHost/", true},   {"http://127.0.0.53/", true}, {"http://[::1]:8/", true},
      {"http://c/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProxyText(config, c.url), c.direct ? "direct" : "http://proxy.example:3128") << c.url;
  }
}

TEST(ProxyConfig, StarAndEmptySettings) {
  EXPECT_EQ(ProxyText(ProxyConfig("http://p:1", "*"), "https://x.example/"), "direct");
  // Only the whole list "*" excepts every host; as an entry among others, or with spaces
  // around it, "*" matches no host.
  for (const char* list : {" * ", "*\t", "*,", "x.test, *", "*, x.example"}) {
    EXPECT_EQ(ProxyText(ProxyConfig("http://p:1", list), "https://y.example/"), "http://p:1")
        << list;
  }
  EXPECT_EQ(ProxyText(ProxyConfig("http://p:1", "*, x.example"), "https://x.example/"), "direct");
  EXPECT_EQ(ProxyText(ProxyConfig("", "x"), "https://x.example/"), "direct");
  EXPECT_EQ(ProxyText(ProxyConfig("http://p:1", "*.example"), "https://x.example/"), "http://p:1");
}

TEST(ProxyConfig, SettingForms) {
  const struct {
    const char* setting;
    const char* want;
  } cases[] = {
      {"proxy.example:3128", "http://proxy.example:3128"},
      {"http://u:pw@p:8", "http://u:pw@p:8"},
      {"https://p", "https://p"},
      {"%zz", "error: invalid proxy address \"%zz\": parse %zz: invalid URL escape \"%zz\""},
      {"http://u:secret@p:8/%zz",
       "error: invalid proxy address \"http://u@p:8/%zz\": parse http://u@p:8/%zz: invalid URL "
       "escape \"%zz\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProxyText(ProxyConfig(c.setting, ""), "https://far.example/"), c.want) << c.setting;
  }
}

}  // namespace
}  // namespace orvane::net
