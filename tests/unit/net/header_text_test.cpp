#include "net/header_text.h"

#include <gtest/gtest.h>

namespace orvane::net {
namespace {

TEST(HeaderText, TrimmedFieldTextKeepsInnerBlanks) {
  EXPECT_EQ(TrimmedFieldText(" \t a \t b \t\r\n"), "a \t b");
  EXPECT_EQ(TrimmedFieldText("\r\nx"), "\r\nx") << "newlines are trimmed only at the end";
  EXPECT_EQ(TrimmedFieldText(" \t\r\n"), "");
}

TEST(HeaderText, LinesBecomeFieldsInOrder) {
  HeaderFields fields;
  for (const char* line : {
           " opening continuation\r\n",  // nothing to continue, no colon: dropped
           "Content-Type:  text/plain \r\n",
           "X-Long: first\r\n",
           "\t second \r\n",
           "  third",
           "no colon here\r\n",
           "",
           "set-cookie: a=b: c\n",
           "Empty:\r\n",
       }) {
    AddHeaderLine(fields, line);
  }
  EXPECT_EQ(fields, (HeaderFields{{"Content-Type", "text/plain"},
                                  {"X-Long", "first second third"},
                                  {"set-cookie", "a=b: c"},
                                  {"Empty", ""}}));
}

}  // namespace
}  // namespace orvane::net
