#include "base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.h"
#include "base/quote_text.h"
#include "base/wide_text.h"

namespace orvane {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

// What each reader of UTF-8 makes of `bytes`, written back as UTF-8 with every byte that it
// rejects replaced by U+FFFD.
std::string ReadByWideText(std::string_view bytes) {
  return Utf8FromUtf16(Utf16FromUtf8(bytes));
}

// Empty for bytes that the JSON grammar reads by rules of its own inside a string (a quote, a
// backslash, a control).
std::optional<std::string> ReadByJson(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  const Result<json::Value> read = json::DecodeFirstValue("\"" + std::string(bytes) + "\"");
  if (!read.error.ok() || !read.value.IsString()) return "(not a string)";
  return read.value.AsString();
}

// The quoted text read back: escapes to what they stand for, and \xNN of a byte of 0x80 or above
// (one that belongs to no valid sequence) to U+FFFD.
std::string ReadByQuoteText(std::string_view bytes) {
  constexpr std::string_view kNamedEscapes = "a\ab\bf\fn\nr\rt\tv\v";
  const std::string quoted = QuoteText(bytes);
  std::string out;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] != '\\') {
      out += quoted[i];
      continue;
    }
    const char kind = quoted[++i];
    const auto hexValue = [&](size_t digits) {
      const auto value = std::stoul(quoted.substr(i + 1, digits), nullptr, 16);
      i += digits;
      return static_cast<char32_t>(value);
    };
    if (kind == 'x') {
      const char32_t byte = hexValue(2);
      if (byte < 0x80) {
        out += static_cast<char>(byte);
      } else {
        out += kReplacement;
      }
    } else if (kind == 'u' || kind == 'U') {
      AppendUtf8(out, hexValue(kind == 'u' ? 4 : 8));
    } else if (const size_t named = kNamedEscapes.find(kind); named != std::string_view::npos) {
      out += kNamedEscapes[named + 1];
    } else {
      out += kind;  // a quote or a backslash
    }
  }
  return out;
}

// The wide-text reader is the reference; the others must read every input the same way.
void ExpectReadersAgree(std::string_view bytes) {
  const std::string reference = ReadByWideText(bytes);
  std::string shown;
  for (const char c : bytes) shown += std::to_string(static_cast<unsigned char>(c)) + " ";
  SCOPED_TRACE(shown);
  EXPECT_EQ(ReadByQuoteText(bytes), reference);
  if (const std::optional<std::string> json = ReadByJson(bytes)) {
    EXPECT_EQ(*json, reference);
  }
}

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (const unsigned value : values) out += static_cast<char>(value);
  return out;
}

TEST(Utf8Readers, AgreeOnEveryOneAndTwoByteInput) {
  int unchanged = 0;
  for (unsigned first = 0; first < 0x100; ++first) {
    ExpectReadersAgree(Bytes({first}));
    for (unsigned second = 0; second < 0x100; ++second) {
      const std::string bytes = Bytes({first, second});
      ExpectReadersAgree(bytes);
      if (ReadByWideText(bytes) == bytes) ++unchanged;
    }
  }
  // Two ASCII bytes, or one of the 30 * 64 two-byte sequences (U+0080 to U+07FF).
  EXPECT_EQ(unchanged, 128 * 128 + 1920);
}

TEST(Utf8Readers, AgreeOnThreeAndFourByteInputsAroundTheLimits) {
  // Bytes at the edges of each range that a lead byte allows to follow it.
  const std::vector<unsigned> followers = {0x00, 0x22, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90,
                                           0x9F, 0xA0, 0xA1, 0xBF, 0xC0, 0xC2, 0xF4, 0xFF};
  std::vector<unsigned> leads = {0x41, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xF5, 0xF8, 0xFF};
  for (unsigned lead = 0xE0; lead <= 0xF4; ++lead) leads.push_back(lead);
  for (const unsigned lead : leads) {
    for (const unsigned second : followers) {
      for (const unsigned third : followers) {
        ExpectReadersAgree(Bytes({lead, second, third}));
        for (const unsigned fourth : followers) {
          ExpectReadersAgree(Bytes({lead, second, third, fourth}));
        }
      }
    }
  }
}

TEST(Utf8, RejectsEachByteOfAnInvalidSequenceAndKeepsTheValidOnesAtTheLimits) {
  struct Case {
    std::string label;
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"overlong two bytes", Bytes({0xC0, 0x80}), false},
      {"overlong two bytes, highest", Bytes({0xC1, 0xBF}), false},
      {"overlong three bytes", Bytes({0xE0, 0x80, 0x80}), false},
      {"overlong three bytes, highest", Bytes({0xE0, 0x9F, 0xBF}), false},
      {"overlong four bytes", Bytes({0xF0, 0x80, 0x80, 0x80}), false},
      {"overlong four bytes, highest", Bytes({0xF0, 0x8F, 0xBF, 0xBF}), false},
      {"first surrogate", Bytes({0xED, 0xA0, 0x80}), false},
      {"last surrogate", Bytes({0xED, 0xBF, 0xBF}), false},
      {"past U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), false},
      {"lead byte past U+10FFFF", Bytes({0xF5, 0x80, 0x80, 0x80}), false},
      {"five-byte lead", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), false},
      {"cut-off two bytes", Bytes({0xC3}), false},
      {"cut-off three bytes", Bytes({0xE2, 0x82}), false},
      {"cut-off four bytes", Bytes({0xF0, 0x9F, 0x98}), false},
      {"stray continuation", Bytes({0x80}), false},
      {"U+0080", Bytes({0xC2, 0x80}), true},
      {"U+07FF", Bytes({0xDF, 0xBF}), true},
      {"U+0800", Bytes({0xE0, 0xA0, 0x80}), true},
      {"U+D7FF", Bytes({0xED, 0x9F, 0xBF}), true},
      {"U+E000", Bytes({0xEE, 0x80, 0x80}), true},
      {"U+FFFF", Bytes({0xEF, 0xBF, 0xBF}), true},
      {"U+10000", Bytes({0xF0, 0x90, 0x80, 0x80}), true},
      {"U+10FFFF", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string expected = c.bytes;
    if (!c.valid) {
      expected.clear();
      for (size_t i = 0; i < c.bytes.size(); ++i) expected += kReplacement;
    }
    EXPECT_EQ(DecodeUtf8(c.bytes).length, c.valid ? c.bytes.size() : 0);
    EXPECT_EQ(ReadByWideText(c.bytes), expected);
    ExpectReadersAgree(c.bytes);
  }
}

TEST(Utf8, EncodesAndDecodesAtTheLengthBoundaries) {
  const struct {
    char32_t codePoint;
    std::string bytes;
  } cases[] = {
      {0x0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
    std::string out = "x";
    AppendUtf8(out, c.codePoint);
    EXPECT_EQ(out, "x" + c.bytes);
    // Only the first sequence is read.
    const Utf8Sequence read = DecodeUtf8(c.bytes + "\xC3\xA9");
    EXPECT_EQ(read.codePoint, c.codePoint);
    EXPECT_EQ(read.length, c.bytes.size());
  }
  EXPECT_EQ(DecodeUtf8("").length, 0u);
}

}  // namespace
}  // namespace orvane
