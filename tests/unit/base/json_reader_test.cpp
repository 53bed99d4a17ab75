/*
 * Feeds literal JSON bodies to DecodeFirstValue and DecodeObject and compares the decoded value,
 * or the exact error text, with what a table row expects. Small builders make the expected Value
 * trees, and each loop streams the body into the failure message, since the rows carry no names.
 * DecodeFirstValue returns its error and its value together, so a test asserts on the error before
 * it reads the value. DecodeObject writes into an Object passed in, which the tests fill with a
 * stale member first to prove that it is cleared on success and on failure alike. The last tests
 * go to the nesting limit kMaxDepth and far past it, where freeing a value matters as much as
 * reading it.
 */
#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "base/format.h"

namespace orvane::json {
namespace {

using namespace std::string_literals;

// The key is const because that is the element type of a standard map, so the list can go to
// Object's constructor as it stands. Elements of an initializer list are const too, so nested
// trees are copied here, not moved.
Value Obj(std::initializer_list<std::pair<const std::string, Value>> members) {
  return Value(Object(members));
}
Value Arr(std::initializer_list<Value> elements) {
  return Value(Array(elements));
}
// An integer literal such as Num(1) becomes a double at this call, so Value is never handed an
// int.
Value Num(double number) {
  return Value(number);
}
// The literal becomes a std::string before Value sees it. In overload resolution a bare char
// pointer converts to bool more readily than to a string class.
Value Str(std::string text) {
  return Value(std::move(text));
}

// U+FFFD, the replacement character, in UTF-8. As a std::string it can be joined with + to itself
// and to literals.
const std::string kFFFD = "\xEF\xBF\xBD";

// The body is a std::string because one row holds a single NUL byte. A char pointer would end
// there and turn that row into the empty body, whose error is "EOF".
struct ErrorCase {
  std::string body;
  std::string error;
};

// Every body fails to decode as a release configuration with exactly this text.
TEST(DecodeObject, FailsWithExactTexts) {
  // Three kinds of fault compete, and the rows fix their order. Bad syntax in the first value
  // wins, so " [1e400, x] " reports the x. A complete value of the wrong kind comes next, so
  // "[1e400]" is an array mismatch. A number beyond double range comes last, once the whole object
  // has proved well formed. "EOF" means that the body held nothing but white space, "unexpected
  // EOF" that it ended inside a value.
  const ErrorCase cases[] = {
      // End of the body.
      {"", "EOF"},
      {" \t\r\n ", "EOF"},
      {"{", "unexpected EOF"},
      {"  {\"2.6\"", "unexpected EOF"},
      {"{\"2.6\":", "unexpected EOF"},
      {"{\"2.6\": {\"version\": \"2.6.1\"", "unexpected EOF"},
      {"{\"a\":1,", "unexpected EOF"},
      {"{\"a\":[1,", "unexpected EOF"},
      {"{\"a\":\"unterminated", "unexpected EOF"},
      {"{\"a\":\"\\", "unexpected EOF"},
      {"{\"a\":\"\\u00", "unexpected EOF"},
      {"{\"a\":tr", "unexpected EOF"},
      {"-", "unexpected EOF"},
      {"1.", "unexpected EOF"},
      {"1e", "unexpected EOF"},
      {"1E-", "unexpected EOF"},
      {"nul", "unexpected EOF"},
      {"[", "unexpected EOF"},
      // Where a value must begin.
      {"<html><body>404 Not Found</body></html>",
       "invalid character '<' looking for beginning of value"},
      {"\xEF\xBB\xBF{}", "invalid character '\xC3\xAF' looking for beginning of value"},
      {"{\"a\": }", "invalid character '}' looking for beginning of value"},
      {"{\"a\":[,]}", "invalid character ',' looking for beginning of value"},
      {"{\"a\":[1, ]}", "invalid character ']' looking for beginning of value"},
      {"+1", "invalid character '+' looking for beginning of value"},
      {".5", "invalid character '.' looking for beginning of value"},
      {"{\"a\":'x'}", "invalid character '\\'' looking for beginning of value"},
      // Objects.
      {"{1:2}", "invalid character '1' looking for beginning of object key string"},
      {"{\"a\":1, }", "invalid character '}' looking for beginning of object key string"},
      {"{'a':1}", "invalid character '\\'' looking for beginning of object key string"},
      {"{\"a\" 1}", "invalid character '1' after object key"},
      {"{\"a\"=1}", "invalid character '=' after object key"},
      {"{\"a\":1 \"b\":2}", "invalid character '\"' after object key:value pair"},
      {"{\"a\":01}", "invalid character '1' after object key:value pair"},
      {"{\"a\":1]", "invalid character ']' after object key:value pair"},
      // Arrays.
      {"{\"a\":[1 2]}", "invalid character '2' after array element"},
      {"{\"a\":[1}", "invalid character '}' after array element"},
      // Strings.
      {"{\"a\":\"x\ty\"}", "invalid character '\\t' in string literal"},
      {"{\"a\nb\":1}", "invalid character '\\n' in string literal"},
      {"{\"a\":\"\r\"}", "invalid character '\\r' in string literal"},
      {"{\"a\":\"\x01\"}", "invalid character '\\x01' in string literal"},
      {"{\"a\":\"\\x41\"}", "invalid character 'x' in string escape code"},
      {"{\"a\":\"\\'\"}", "invalid character '\\'' in string escape code"},
      {"{\"a\":\"\\\xE9\"}", "invalid character '\xC3\xA9' in string escape code"},
      {"{\"a\":\"\\u12g4\"}", "invalid character 'g' in \\u hexadecimal character escape"},
      {"{\"a\":\"\\u\"}", "invalid character '\"' in \\u hexadecimal character escape"},
      {"{\"a\":\"\\uD800\\uDC0x\"}", "invalid character 'x' in \\u hexadecimal character escape"},
      // Numbers.
      {"{\"a\":-x}", "invalid character 'x' in numeric literal"},
      {"{\"a\":-.5}", "invalid character '.' in numeric literal"},
      {"-a", "invalid character 'a' in numeric literal"},
      {"{\"a\":1.e5}", "invalid character 'e' after decimal point in numeric literal"},
      {"{\"a\":2.}", "invalid character '}' after decimal point in numeric literal"},
      {"{\"a\":1ex}", "invalid character 'x' in exponent of numeric literal"},
      {"{\"a\":1E+}", "invalid character '}' in exponent of numeric literal"},
      {"{\"a\":1e-+2}", "invalid character '+' in exponent of numeric literal"},
      // Literals, by the first wrong letter.
      {"tx", "invalid character 'x' in literal true (expecting 'r')"},
      {"{\"a\":trUe}", "invalid character 'U' in literal true (expecting 'u')"},
      {"{\"a\":tru}", "invalid character '}' in literal true (expecting 'e')"},
      {"{\"a\":fx}", "invalid character 'x' in literal false (expecting 'a')"},
      {"{\"a\":fa1se}", "invalid character '1' in literal false (expecting 'l')"},
      {"{\"a\":falze}", "invalid character 'z' in literal false (expecting 's')"},
      {"{\"a\":fals}", "invalid character '}' in literal false (expecting 'e')"},
      {"{\"a\":nil}", "invalid character 'i' in literal null (expecting 'u')"},
      {"{\"a\":nu11}", "invalid character '1' in literal null (expecting 'l')"},
      {"{\"a\":nul }", "invalid character ' ' in literal null (expecting 'l')"},
      // How the offending byte is quoted.
      {"\\", "invalid character '\\\\' looking for beginning of value"},
      {"'", "invalid character '\\'' looking for beginning of value"},
      {"\"\\\"\"x", "json: cannot decode string into a map with text keys"},
      {"\x00"s, "invalid character '\\x00' looking for beginning of value"},
      {"\a", "invalid character '\\a' looking for beginning of value"},
      {"\b", "invalid character '\\b' looking for beginning of value"},
      {"\f", "invalid character '\\f' looking for beginning of value"},
      {"\v", "invalid character '\\v' looking for beginning of value"},
      {"\x1b", "invalid character '\\x1b' looking for beginning of value"},
      {"\x1f", "invalid character '\\x1f' looking for beginning of value"},
      {"\x7f", "invalid character '\\x7f' looking for beginning of value"},
      {"\x80", "invalid character '\\u0080' looking for beginning of value"},
      {"\x85", "invalid character '\\u0085' looking for beginning of value"},
      {"\x9f", "invalid character '\\u009f' looking for beginning of value"},
      {"\xa0", "invalid character '\\u00a0' looking for beginning of value"},
      {"\xa1", "invalid character '\xC2\xA1' looking for beginning of value"},
      {"\xad", "invalid character '\\u00ad' looking for beginning of value"},
      {"\xe9t\xe9", "invalid character '\xC3\xA9' looking for beginning of value"},
      {"\xff", "invalid character '\xC3\xBF' looking for beginning of value"},
      {"~", "invalid character '~' looking for beginning of value"},
      // Type mismatches: the first value is complete but not an object.
      {"[]", "json: cannot decode array into a map with text keys"},
      {" [1e400, x] ", "invalid character 'x' looking for beginning of value"},
      {"[1e400]", "json: cannot decode array into a map with text keys"},
      {"\"2.6\"", "json: cannot decode string into a map with text keys"},
      {"3", "json: cannot decode number into a map with text keys"},
      {"-0.5e+3 trailing", "json: cannot decode number into a map with text keys"},
      {"1e400", "json: cannot decode number into a map with text keys"},
      {"true", "json: cannot decode bool into a map with text keys"},
      {"false", "json: cannot decode bool into a map with text keys"},
      // Numbers beyond double range: anywhere, after the whole value, the first one winning.
      {"{\"2.6\":{\"ignored\":[1e400]}}",
       "json: cannot decode number 1e400 into a double-precision value"},
      {"{\"a\":-1E+400,\"b\":1e999}",
       "json: cannot decode number -1E+400 into a double-precision value"},
      {"{\"b\":1.7976931348623159e308,\"a\":1e400}",
       "json: cannot decode number 1.7976931348623159e308 into a double-precision value"},
      {"{\"a\":1e400,\"a\":1}", "json: cannot decode number 1e400 into a double-precision value"},
      {"{\"a\":1e400,\"b\":x}", "invalid character 'x' looking for beginning of value"},
      {"{\"a\":1e400,\"b\":[", "unexpected EOF"},
      {"{\"a\":0.00001e314}",
       "json: cannot decode number 0.00001e314 into a double-precision value"},
  };
  for (const auto& [body, error] : cases) {
    // Without this member, an out that DecodeObject never touched would pass the check for
    // emptiness.
    Object out{{"stale", Value(true)}};
    EXPECT_EQ(DecodeObject(body, out).Message(), error) << "body: " << body;
    // This holds for range errors too, which surface only after the whole object was read:
    // {"a":1e400,"a":1} must not leave the valid second "a" behind.
    EXPECT_TRUE(out.empty()) << "body: " << body;
  }
}

// The expected side is a full Value, so one comparison covers the kind and the contents at all
// levels. A default-built Value() stands for null.
struct ValueCase {
  std::string body;
  Value expected;
};

// Reading stops at the end of the first value, which is why "0123" gives 0 here. Inside an object
// the same digits fail, as {"a":01} does in the error table, because the 1 stands where a comma or
// closing brace is due.
TEST(DecodeFirstValue, DecodesByTheValueRules) {
  // A surrogate pair is joined into one code point: D83D and DE00 give 0x10000 + 0x3D * 0x400 +
  // 0x200 = 0x1F600, the bytes F0 9F 98 80. A half without its partner becomes U+FFFD, and the
  // escape after it is still read on its own merits, so D83D D83D DE00 gives U+FFFD followed by
  // U+1F600. The literal with \xFF is split before the b because a hex escape takes in every hex
  // digit that follows it.
  const ValueCase cases[] = {
      // Kinds and white space.
      {" \t\r\n{ \"a\" : [ 1 , true , false , null , \"x\" , { } , [ ] ] } ",
       Obj({{"a", Arr({Num(1), Value(true), Value(false), Value(), Str("x"), Value(Object{}),
                       Value(Array{})})}})},
      {"null", Value()},
      // Duplicate keys: the later one wins, also when spelt with escapes and when nested.
      {"{\"2.6\":1,\"2.7\":2,\"2.6\":3}", Obj({{"2.6", Num(3)}, {"2.7", Num(2)}})},
      {"{\"a\":1,\"\\u0061\":2}", Obj({{"a", Num(2)}})},
      {"{\"x\":{\"k\":{\"deep\":1},\"k\":\"flat\"}}", Obj({{"x", Obj({{"k", Str("flat")}})}})},
      // Escapes.
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", Str("\"\\/\b\f\n\r\t")},
      {"\"https:\\/\\/example.test\\/r\\/a-1.zip\"", Str("https://example.test/r/a-1.zip")},
      {"\"\\u0041\\u00e9\\u20AC\\u0000\"", Str("A\xC3\xA9\xE2\x82\xAC\0"s)},
      {"\"\\uD83D\\uDE00\"", Str("\xF0\x9F\x98\x80")},
      {"\"\\udbff\\udfff\"", Str("\xF4\x8F\xBF\xBF")},
      // Unpaired surrogate halves.
      {"\"\\uD83D\"", Str(kFFFD)},
      {"\"\\uDE00\\uD83D\"", Str(kFFFD + kFFFD)},
      {"\"\\uD83Dx\"", Str(kFFFD + "x")},
      {"\"\\uD83D\\u0041\"", Str(kFFFD + "A")},
      {"\"\\uD83D\\uD83D\\uDE00\"", Str(kFFFD + "\xF0\x9F\x98\x80")},
      {"\"\\uD83D\\n\"", Str(kFFFD + "\n")},
      // Invalid UTF-8: one U+FFFD per byte; valid sequences stay.
      {"\"a\xFF"
       "b\"",
       Str("a" + kFFFD + "b")},
      {"\"\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9\"", Str("\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9")},
      {"\"\xE2\x82\"", Str(kFFFD + kFFFD)},
      {"\"\xE2\x82x\"", Str(kFFFD + kFFFD + "x")},
      {"\"\xC0\xAF\"", Str(kFFFD + kFFFD)},
      {"\"\xED\xA0\x80\"", Str(kFFFD + kFFFD + kFFFD)},
      {"\"\xF4\x90\x80\x80\"", Str(kFFFD + kFFFD + kFFFD + kFFFD)},
      {"\"\x80\xBF\"", Str(kFFFD + kFFFD)},
      {"{\"k\xFE\":\"v\"}", Obj({{"k" + kFFFD, Str("v")}})},
      // Numbers: the nearest double.
      {"2.10", Num(2.1)},
      {"1000000", Num(1e6)},
      {"-12.5E-1", Num(-1.25)},
      {"1e+2", Num(100)},
      {"0.1", Num(0.1)},
      {"123456789012345678901234567890", Num(1.2345678901234568e29)},
      {"1.7976931348623157e308", Num(1.7976931348623157e308)},
      {"4.9e-324", Num(4.9e-324)},
      {"1e-400", Num(0)},
      // Only the first value is read: what follows is never examined.
      {"{\"a\":1}{\"b\":2}", Obj({{"a", Num(1)}})},
      {"{} \xFF garbage", Value(Object{})},
      {"[1]]", Arr({Num(1)})},
      {"truex", Value(true)},
      {"null,", Value()},
      {"12abc", Num(12)},
      {"0123", Num(0)},
      {"\"x\"\"y\"", Str("x")},
  };
  // The number rows mark the edges of the double range. 1.7976931348623157e308 is the largest
  // double and decodes, while the same number ending in 159 is an error in the other table. Too
  // small is no error: 1e-400 rounds to 0.
  for (const auto& [body, expected] : cases) {
    const Result<Value> result = DecodeFirstValue(body);
    // The assertion ends the whole test at the first body that fails to decode, so the rows after
    // it go unchecked until that one is mended.
    ASSERT_TRUE(result.error.ok()) << "body: " << body << " error: " << result.error.Message();
    EXPECT_EQ(result.value, expected) << "body: " << body << " got: " << FormatValue(result.value);
  }
}

// Three ways lead to a negative zero: the plain literal, a zero with a fraction and exponent, and
// a number too small for a double, which rounds to zero but keeps its minus.
TEST(DecodeFirstValue, KeepsTheSignOfZero) {
  for (const char* body : {"-0", "-0.0e5", "-1e-400"}) {
    const Result<Value> result = DecodeFirstValue(body);
    ASSERT_TRUE(result.error.ok()) << body;
    EXPECT_EQ(result.value.AsNumber(), 0.0) << body;
    // The comparison above cannot see the sign, since -0.0 == 0.0 holds. Only the sign bit tells
    // the two apart.
    EXPECT_TRUE(std::signbit(result.value.AsNumber())) << body;
  }
}

// DecodeFirstValue accepts a value of any kind, so nothing hides the range error here. The first
// number out of range is named, 1e400 and not 2e400, in the spelling of the body.
TEST(DecodeFirstValue, ReportsOutOfRangeNumbersOfAnyTopLevelKind) {
  EXPECT_EQ(DecodeFirstValue("[1, 1e400, 2e400]").error.Message(),
            "json: cannot decode number 1e400 into a double-precision value");
  // DecodeObject answers a bare number like this one with a kind mismatch instead, as its row for
  // "1e400" shows.
  EXPECT_EQ(DecodeFirstValue("-1e400").error.Message(),
            "json: cannot decode number -1e400 into a double-precision value");
}

TEST(DecodeObject, NullAndEmptyObjectGiveAnEmptyConfiguration) {
  // A top-level null counts as an empty object and not as a kind mismatch, unlike true, 3 or [].
  // What follows the first value is ignored here as well.
  for (const char* body : {"null", " null trailing", "{}", "\n{ }\n{\"x\":1}"}) {
    Object out{{"stale", Value(true)}};
    EXPECT_TRUE(DecodeObject(body, out).ok()) << body;
    EXPECT_TRUE(out.empty()) << body;
  }
}

TEST(DecodeObject, FillsTheReleaseSeries) {
  // The raw string passes its backslashes on to the decoder, so \/ is an escape for the decoder to
  // resolve. The key "2.6" comes twice, and the later object replaces the earlier one whole:
  // nothing is merged, so the linux_x86_64 entry is gone and the version is the text "2.6.3", not
  // the number 2.10.
  const std::string body = R"({
    "2.6": {"version": 2.10, "downloads": {"linux_x86_64": "https:\/\/h\/a\/r-2.6.tar.gz"}},
    "2.7": {"version": "2.7.0", "notes": [1e300, {"x": null}]},
    "2.6": {"version": "2.6.3", "downloads": {}}
  } and then anything)";
  Object out{{"stale", Value(true)}};
  ASSERT_TRUE(DecodeObject(body, out).ok());
  // The stale member is left out on purpose: the decoded series must replace what out held, not
  // add to it.
  const Value expected = Obj({
      {"2.6", Obj({{"version", Str("2.6.3")}, {"downloads", Value(Object{})}})},
      {"2.7",
       Obj({{"version", Str("2.7.0")}, {"notes", Arr({Num(1e300), Obj({{"x", Value()}})})}})},
  });
  EXPECT_EQ(Value(out), expected) << FormatValue(Value(out));
}

TEST(DecodeFirstValue, BoundsTheNestingDepth) {
  // One bracket more than allowed, and none of them closed, so the body has two faults and the
  // depth error has to win.
  const std::string tooDeep(kMaxDepth + 1, '[');
  EXPECT_EQ(DecodeFirstValue(tooDeep).error.Message(),
            "json: value nested deeper than 10000 levels");
  // The limit is checked before the end of the body is noticed.
  EXPECT_EQ(DecodeFirstValue(tooDeep + std::string(kMaxDepth + 1, ']')).error.Message(),
            "json: value nested deeper than 10000 levels");
  // Exactly kMaxDepth open brackets are within the limit, so the reader gets as far as the missing
  // closing ones.
  EXPECT_EQ(DecodeFirstValue(std::string(kMaxDepth, '[')).error.Message(), "unexpected EOF");
}

TEST(DecodeFirstValue, DeepestAllowedValuesDecodeAndGoAwayWithoutRecursion) {
  std::string arrays = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  std::string objects;
  // One level fewer than the limit, because the innermost {} added below is itself a level.
  for (int i = 0; i < kMaxDepth - 1; ++i) objects += "{\"a\":";
  objects += "{}" + std::string(kMaxDepth - 1, '}');
  for (const std::string& body : {arrays, objects}) {
    // The value is destroyed at the end of each round, so freeing it at full depth is part of what
    // this loop tests.
    Result<Value> result = DecodeFirstValue(body);
    ASSERT_TRUE(result.error.ok()) << result.error.Message();
    int depth = 0;
    // Walks down by pointer, without recursion and without copying a level. The break at the
    // innermost empty container skips the increment, so depth counts steps and not levels: [[]]
    // has two levels and gives 1, and kMaxDepth levels give kMaxDepth - 1.
    for (const Value* v = &result.value; v->IsArray() || v->IsObject(); ++depth) {
      if (v->IsArray()) {
        if (v->AsArray().empty()) break;
        v = &v->AsArray().front();
      } else {
        if (v->AsObject().empty()) break;
        v = &v->AsObject().begin()->second;
      }
    }
    EXPECT_EQ(depth, kMaxDepth - 1);
  }
  // A partly read deep value is dropped the same way when the body turns out to be bad.
  EXPECT_EQ(DecodeFirstValue(std::string(kMaxDepth, '[') + "1,x").error.Message(),
            "invalid character 'x' looking for beginning of value");
}

TEST(Value, DestroysAValueFarDeeperThanTheReaderAllows) {
  // Built by hand: a million levels would overflow any stack if freed recursively.
  Value value;
  // Each round wraps the chain so far in a new one-element array. Moving keeps a round cheap;
  // copying would duplicate the whole chain each time.
  for (int i = 0; i < 1'000'000; ++i) {
    Array wrapper;
    wrapper.push_back(std::move(value));
    value = Value(std::move(wrapper));
  }
  // Gives up the whole chain at this point, so that the check after it runs only if the release
  // got through.
  value = Value();
  EXPECT_TRUE(value.IsNull());
}

}  // namespace
}  // namespace orvane::json
