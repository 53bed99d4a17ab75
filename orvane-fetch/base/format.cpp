/*
 * Renders JSON values as output text. FormatValue picks a form by type and calls itself for list
 * elements and object members; numbers go to FormatNumber, which takes the shortest digits from
 * to_chars and places the decimal point itself.
 */
#include "base/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orvane {

std::string FormatNumber(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "+Inf" : "-Inf";

  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  (void)ec;  // 64 bytes always hold a double in scientific form
  const std::string_view sci(buffer, static_cast<size_t>(end - buffer));

  // sci is "[-]d[.ddd]e(+|-)xx": split it into sign, digits and decimal exponent.
  const size_t ePos = sci.find('e');
  const std::string_view mantissa = sci.substr(0, ePos);
  const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
  if (exponent < -4 || exponent >= 6) return std::string(sci);

  const bool negative = mantissa.front() == '-';
  // The mantissa's digits without sign or point; zero gives "0", and negative zero ends up as
  // "-0".
  std::string digits;
  for (char c : mantissa) {
    if (c >= '0' && c <= '9') digits += c;
  }
  std::string out = negative ? "-" : "";
  if (exponent < 0) {
    out += "0.";
    // For 2.1e-04 this adds three zeros before "21", giving 0.00021.
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  const size_t intDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= intDigits) {
    out += digits;
    // 1200 arrives as 1.2e+03: digits "12", four integer places, so two zeros are added.
    out.append(intDigits - digits.size(), '0');
  } else {
    // 12.5 arrives as 1.25e+01: two integer digits, then the point and "5".
    out += digits.substr(0, intDigits);
    out += '.';
    out += digits.substr(intDigits);
  }
  return out;
}

std::string FormatValue(const json::Value* value) {
  // The pointer test must come first, since the later checks dereference it.
  if (value == nullptr || value->IsNull()) return "<nil>";
  if (value->IsBool()) return value->AsBool() ? "true" : "false";
  if (value->IsNumber()) return FormatNumber(value->AsNumber());
  if (value->IsString()) return value->AsString();
  std::string out;
  if (value->IsArray()) {
    out += '[';
    bool first = true;
    for (const json::Value& element : value->AsArray()) {
      if (!first) out += ' ';
      first = false;
      out += FormatValue(&element);
    }
    out += ']';
    return out;
  }
  // Every other type has returned by now, so the value is an object.
  out += "map[";
  bool first = true;
  for (const auto& [key, member] : value->AsObject()) {
    if (!first) out += ' ';
    first = false;
    out += key;
    out += ':';
    out += FormatValue(&member);
  }
  out += ']';
  return out;
}

}  // namespace orvane
