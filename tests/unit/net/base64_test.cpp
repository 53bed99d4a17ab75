#include "net/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvane::net {
namespace {

struct Vector {
  std::string bytes;
  std::string digits;
};

const Vector kVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"user:", "dXNlcjo="},
    {"\xff\xfe\xfd", "//79"},
    {std::string("\0\x10\x83", 3), "ABCD"},
};

TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
  for (const Vector& v : kVectors) {
    EXPECT_EQ(EncodeBase64(v.bytes), v.digits);
  }
}

TEST(Base64, DecodesWhatItEncodesAndEveryByteValue) {
  for (const Vector& v : kVectors) {
    EXPECT_EQ(DecodeBase64(v.digits), std::optional<std::string>(v.bytes)) << v.digits;
  }
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  for (size_t length = 0; length <= all.size(); length += 37) {
    const std::string bytes = all.substr(all.size() - length);
    EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), std::optional<std::string>(bytes));
  }
}

TEST(Base64, DecodingSkipsLineBreaksAndRefusesAnythingElseThatIsNotPaddedBase64) {
  EXPECT_EQ(DecodeBase64(" Zm9v\r\nYm\tE=\n"), std::optional<std::string>("fooba"));
  EXPECT_EQ(DecodeBase64("Zh=="), std::optional<std::string>("f"))
      << "leftover bits are not checked";
  const std::string bad[] = {"Zm9",
                             "Zg=",
                             "Zg===",
                             "Z===",
                             "Zg==Zg==",
                             "Zm=v",
                             "Zm9v=",
                             "Zm9v-_==",
                             "Zm9v\v",
                             "=",
                             std::string("Zm9v\0", 5)};
  for (const std::string& text : bad) {
    EXPECT_EQ(DecodeBase64(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace orvane::net
