#pragma once
// The JSON reader: decodes the first JSON value of an in-memory document in one pass and never
// looks past that value, so trailing white space, a second value or any other bytes are ignored.
//
// Strings come out with escapes resolved and as valid UTF-8 (an unpaired surrogate escape and
// every byte outside a valid UTF-8 sequence become U+FFFD); numbers as the nearest double; a
// later duplicate key replaces the earlier one. Errors: "EOF" for a document that is empty or
// white space only, "unexpected EOF" when it ends inside the value, "invalid character 'c' ..."
// with the place where the byte stood, a type mismatch for a number beyond double range
// (reported only once the whole value has been read; the first such number wins), and an error
// for nesting deeper than kMaxDepth lists and objects.

#include <string_view>

#include "base/error.h"
#include "base/json_value.h"

namespace orvane::json {

inline constexpr int kMaxDepth = 10000;

// The first JSON value of `data`, of any kind.
Result<Value> DecodeFirstValue(std::string_view data);

// Decodes the first JSON value of `data` into `out`, replacing what it held. That value must be
// an object; null gives an empty object. Any other kind fails with a type mismatch that names
// it (array, string, number or bool). On failure `out` is left empty.
Error DecodeObject(std::string_view data, Object& out);

}  // namespace orvane::json
