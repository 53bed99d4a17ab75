#pragma once
// The "%v" forms of the tool's output lines.

#include <string>

#include "base/json_value.h"

namespace orvane {

// Shortest digits that read back as the same double; exponent form ("1e+06", "1.5e-07") when
// the decimal exponent is below -4 or at least 6, otherwise plain ("123456", "2.1").
std::string FormatNumber(double number);

// Text unchanged, a number as above, true/false, absent as "<nil>", a list as "[a b c]",
// an object as "map[key:value ...]" in key order. nullptr stands for an absent member.
std::string FormatValue(const json::Value* value);
inline std::string FormatValue(const json::Value& value) {
  return FormatValue(&value);
}

}  // namespace orvane
