#include "base/json_reader.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/quote_text.h"
#include "base/utf8.h"

namespace orvane::json {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes that a string copies as they stand: printable ASCII other than the quote and backslash.
constexpr std::array<bool, 256> kPlainStringByte = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

// Whether an out-of-range number lies beyond the largest double rather than below the smallest:
// the decimal exponent of its first significant digit decides, which is far from zero either way.
bool IsOverflow(std::string_view text) {
  std::size_t i = text[0] == '-' ? 1 : 0;
  long long leadExponent = 0;
  bool seenSignificant = false;
  bool inFraction = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    const char c = text[i];
    if (c == '.') {
      inFraction = true;
    } else if (!seenSignificant) {
      if (c != '0') {
        seenSignificant = true;
        if (inFraction) --leadExponent;
      } else if (inFraction) {
        --leadExponent;
      }
    } else if (!inFraction) {
      ++leadExponent;
    }
  }
  if (!seenSignificant) return false;
  long long exponent = 0;
  bool negative = false;
  if (i < text.size()) {
    ++i;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    for (; i < text.size(); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
  }
  return leadExponent + (negative ? -exponent : exponent) > 0;
}

class Parser {
 public:
  explicit Parser(std::string_view data)
      : p_(reinterpret_cast<const unsigned char*>(data.data())), end_(p_ + data.size()) {}

  // Reads the first value into `out`; fails on a syntax error, the end of the data or too deep
  // a nesting. An out-of-range number does not stop the reading: see RangeError().
  Error Read(Value& out);

  // The first number beyond double range met by Read(), empty when there was none.
  const Error& RangeError() const { return rangeError_; }

 private:
  struct Frame {
    bool isObject = false;
    Array array;
    Object object;
    std::string key;  // of the member whose value is being read
  };

  bool AtEnd() const { return p_ == end_; }
  std::string_view Rest() const {
    return std::string_view(reinterpret_cast<const char*>(p_), end_ - p_);
  }
  void SkipSpace() {
    while (p_ != end_ && IsSpace(*p_)) ++p_;
  }

  bool Fail(Error error) {
    error_ = std::move(error);
    return false;
  }
  bool UnexpectedEof() { return Fail(Error::Text("unexpected EOF")); }
  bool Invalid(unsigned char c, std::string_view context) {
    std::string message = "invalid character ";
    message += QuoteCodePoint(c);  // a byte of 0x80 or above as the code point of its value
    message += ' ';
    message += context;
    return Fail(Error::Text(std::move(message)));
  }

  bool Push(bool isObject);
  void PopAndEmit();
  void Emit(Value value);

  bool ReadScalar();
  bool ReadKeyAndColon();
  bool ReadString(std::string& out);
  bool ReadEscape(std::string& out);
  bool ReadHex4(char32_t& value);
  bool ReadNumber();
  bool ReadLiteral(std::string_view word, Value value);

  const unsigned char* p_;
  const unsigned char* end_;
  std::vector<Frame> frames_;  // reused as the nesting rises and falls
  std::size_t depth_ = 0;
  Value result_;
  Error error_;
  Error rangeError_;
  std::string scratch_;
};

Error Parser::Read(Value& out) {
  SkipSpace();
  if (AtEnd()) return Error::Text("EOF");
  bool expectValue = true;
  for (;;) {
    if (expectValue) {
      // A value begins at the current byte, which is not white space.
      const unsigned char c = *p_;
      if (c == '{' || c == '[') {
        if (!Push(c == '{')) return error_;
        ++p_;
        SkipSpace();
        if (AtEnd()) return Error::Text("unexpected EOF");
        if (*p_ == (c == '{' ? '}' : ']')) {
          ++p_;
          PopAndEmit();
          expectValue = false;
        } else if (c == '{' && !ReadKeyAndColon()) {
          return error_;
        }
        continue;
      }
      if (!ReadScalar()) return error_;
      expectValue = false;
      continue;
    }
    if (depth_ == 0) break;  // the first value is complete; what follows is not ours to read
    SkipSpace();
    if (AtEnd()) return Error::Text("unexpected EOF");
    const unsigned char c = *p_;
    const bool inObject = frames_[depth_ - 1].isObject;
    if (c == ',') {
      ++p_;
      SkipSpace();
      if (AtEnd()) return Error::Text("unexpected EOF");
      if (inObject && !ReadKeyAndColon()) return error_;
      expectValue = true;
    } else if (c == (inObject ? '}' : ']')) {
      ++p_;
      PopAndEmit();
    } else {
      Invalid(c, inObject ? "after object key:value pair" : "after array element");
      return error_;
    }
  }
  out = std::move(result_);
  return {};
}

bool Parser::Push(bool isObject) {
  if (depth_ == static_cast<std::size_t>(kMaxDepth)) {
    return Fail(
        Error::Text("json: value nested deeper than " + std::to_string(kMaxDepth) + " levels"));
  }
  if (depth_ == frames_.size()) frames_.emplace_back();
  Frame& frame = frames_[depth_++];
  frame.isObject = isObject;
  frame.array.clear();
  frame.object.clear();
  return true;
}

void Parser::PopAndEmit() {
  Frame& frame = frames_[--depth_];
  Value value = frame.isObject ? Value(std::move(frame.object)) : Value(std::move(frame.array));
  Emit(std::move(value));
}

void Parser::Emit(Value value) {
  if (depth_ == 0) {
    result_ = std::move(value);
    return;
  }
  Frame& frame = frames_[depth_ - 1];
  if (frame.isObject) {
    // Documents often list their keys in order; the hint makes that case cheap and costs
    // little otherwise.
    frame.object.insert_or_assign(frame.object.end(), std::move(frame.key), std::move(value));
  } else {
    frame.array.push_back(std::move(value));
  }
}

bool Parser::ReadScalar() {
  switch (*p_) {
    case '"': {
      ++p_;
      std::string text;
      if (!ReadString(text)) return false;
      Emit(Value(std::move(text)));
      return true;
    }
    case 't':
      return ReadLiteral("true", Value(true));
    case 'f':
      return ReadLiteral("false", Value(false));
    case 'n':
      return ReadLiteral("null", Value());
    default:
      if (*p_ == '-' || IsDigit(*p_)) return ReadNumber();
      return Invalid(*p_, "looking for beginning of value");
  }
}

// At the first byte after "{" or after a comma in an object, which is not white space; leaves
// the reader at the first byte of the member's value.
bool Parser::ReadKeyAndColon() {
  if (*p_ != '"') return Invalid(*p_, "looking for beginning of object key string");
  ++p_;
  if (!ReadString(frames_[depth_ - 1].key)) return false;
  SkipSpace();
  if (AtEnd()) return UnexpectedEof();
  if (*p_ != ':') return Invalid(*p_, "after object key");
  ++p_;
  SkipSpace();
  if (AtEnd()) return UnexpectedEof();
  return true;
}

// After the opening quote; stops after the closing one. A text that needs no decoding is copied
// in one piece; any other is decoded into a buffer kept across texts, so that each text costs
// one allocation of its final size.
bool Parser::ReadString(std::string& out) {
  const unsigned char* run = p_;
  while (p_ != end_ && kPlainStringByte[*p_]) ++p_;
  if (p_ != end_ && *p_ == '"') {
    out.assign(reinterpret_cast<const char*>(run), p_ - run);
    ++p_;
    return true;
  }
  scratch_.clear();
  const auto flush = [&] { scratch_.append(reinterpret_cast<const char*>(run), p_ - run); };
  for (;;) {
    while (p_ != end_ && kPlainStringByte[*p_]) ++p_;
    if (AtEnd()) return UnexpectedEof();
    const unsigned char c = *p_;
    if (c == '"') {
      flush();
      ++p_;
      out.assign(scratch_);
      return true;
    }
    if (c == '\\') {
      flush();
      if (!ReadEscape(scratch_)) return false;
      run = p_;
    } else if (c < 0x20) {
      return Invalid(c, "in string literal");
    } else if (const std::size_t length = DecodeUtf8(Rest()).length; length != 0) {
      p_ += length;
    } else {
      flush();
      scratch_ += kReplacementCharacter;
      ++p_;
      run = p_;
    }
  }
}

// At the backslash.
bool Parser::ReadEscape(std::string& out) {
  ++p_;
  if (AtEnd()) return UnexpectedEof();
  const unsigned char c = *p_++;
  switch (c) {
    case '"':
      out += '"';
      return true;
    case '\\':
      out += '\\';
      return true;
    case '/':
      out += '/';
      return true;
    case 'b':
      out += '\b';
      return true;
    case 'f':
      out += '\f';
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'u':
      break;
    default:
      return Invalid(c, "in string escape code");
  }
  char32_t cp = 0;
  if (!ReadHex4(cp)) return false;
  if (cp >= 0xD800 && cp < 0xDC00) {
    // A high half pairs only with a low half escaped right after it; otherwise it stands alone
    // and whatever follows is read as usual.
    if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
      char32_t low = 0;
      bool allHex = true;
      for (int i = 2; i < 6; ++i) {
        const int digit = HexDigitValue(p_[i]);
        if (digit < 0) allHex = false;
        low = (low << 4) | static_cast<char32_t>(digit < 0 ? 0 : digit);
      }
      if (allHex && low >= 0xDC00 && low < 0xE000) {
        p_ += 6;
        AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
    }
    out += kReplacementCharacter;
    return true;
  }
  if (cp >= 0xDC00 && cp < 0xE000) {
    out += kReplacementCharacter;
    return true;
  }
  AppendUtf8(out, cp);
  return true;
}

bool Parser::ReadHex4(char32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (AtEnd()) return UnexpectedEof();
    const int digit = HexDigitValue(*p_);
    if (digit < 0) return Invalid(*p_, "in \\u hexadecimal character escape");
    value = (value << 4) | static_cast<char32_t>(digit);
    ++p_;
  }
  return true;
}

bool Parser::ReadNumber() {
  const unsigned char* start = p_;
  if (*p_ == '-') {
    ++p_;
    if (AtEnd()) return UnexpectedEof();
    if (!IsDigit(*p_)) return Invalid(*p_, "in numeric literal");
  }
  if (*p_++ != '0') {
    while (p_ != end_ && IsDigit(*p_)) ++p_;
  }
  if (p_ != end_ && *p_ == '.') {
    ++p_;
    if (AtEnd()) return UnexpectedEof();
    if (!IsDigit(*p_)) return Invalid(*p_, "after decimal point in numeric literal");
    while (p_ != end_ && IsDigit(*p_)) ++p_;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (AtEnd()) return UnexpectedEof();
    if (*p_ == '+' || *p_ == '-') {
      ++p_;
      if (AtEnd()) return UnexpectedEof();
    }
    if (!IsDigit(*p_)) return Invalid(*p_, "in exponent of numeric literal");
    while (p_ != end_ && IsDigit(*p_)) ++p_;
  }
  const std::string_view text(reinterpret_cast<const char*>(start), p_ - start);
  double number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec == std::errc::result_out_of_range) {
    if (IsOverflow(text)) {
      if (rangeError_.ok()) {
        rangeError_ = Error::Text("json: cannot decode number " + std::string(text) +
                                  " into a double-precision value");
      }
    } else {
      number = text[0] == '-' ? -0.0 : 0.0;  // below the smallest double: the nearest is zero
    }
  }
  Emit(Value(number));
  return true;
}

// At the literal's first letter.
bool Parser::ReadLiteral(std::string_view word, Value value) {
  ++p_;
  for (std::size_t i = 1; i < word.size(); ++i, ++p_) {
    if (AtEnd()) return UnexpectedEof();
    if (*p_ != static_cast<unsigned char>(word[i])) {
      std::string context = "in literal ";
      context += word;
      context += " (expecting '";
      context += word[i];
      context += "')";
      return Invalid(*p_, context);
    }
  }
  Emit(std::move(value));
  return true;
}

const char* KindName(const Value& value) {
  if (value.IsArray()) return "array";
  if (value.IsString()) return "string";
  if (value.IsNumber()) return "number";
  return "bool";
}

}  // namespace

Result<Value> DecodeFirstValue(std::string_view data) {
  Parser parser(data);
  Result<Value> result;
  if (Error error = parser.Read(result.value); !error.ok()) return {Value(), std::move(error)};
  if (!parser.RangeError().ok()) return {Value(), parser.RangeError()};
  return result;
}

Error DecodeObject(std::string_view data, Object& out) {
  out.clear();
  Parser parser(data);
  Value value;
  if (Error error = parser.Read(value); !error.ok()) return error;
  if (value.IsNull()) return {};
  if (!value.IsObject()) {
    return Error::Text(std::string("json: cannot decode ") + KindName(value) +
                       " into a map with text keys");
  }
  if (!parser.RangeError().ok()) return parser.RangeError();
  out = std::move(value.AsObject());
  return {};
}

}  // namespace orvane::json
