// Feeds arbitrary bytes to the JSON reader. Beyond crashes, hangs and out-of-bounds reads (caught
// by the sanitizers), it checks what the reader promises: every decoded text is valid UTF-8,
// every failure has a message, and the object decoder agrees with the any-kind decoder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/json_reader.h"

namespace {

using orvane::json::Value;

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p;
    std::size_t length = 1;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += length;
  }
  return true;
}

// Iterative, so that a deeply nested value does not exhaust the stack here either.
void CheckTexts(const Value& root) {
  std::vector<const Value*> pending{&root};
  while (!pending.empty()) {
    const Value* value = pending.back();
    pending.pop_back();
    if (value->IsString()) {
      if (!IsValidUtf8(value->AsString())) std::abort();
    } else if (value->IsArray()) {
      for (const Value& element : value->AsArray()) pending.push_back(&element);
    } else if (value->IsObject()) {
      for (const auto& [key, member] : value->AsObject()) {
        if (!IsValidUtf8(key)) std::abort();
        pending.push_back(&member);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const orvane::Result<Value> any = orvane::json::DecodeFirstValue(body);
  if (!any.error.ok()) {
    if (any.error.Message().empty()) std::abort();
  } else {
    CheckTexts(any.value);
  }

  orvane::json::Object object;
  const orvane::Error error = orvane::json::DecodeObject(body, object);
  if (!error.ok()) {
    if (error.Message().empty() || !object.empty()) std::abort();
  } else if (!any.error.ok() || !(any.value.IsNull() || any.value.IsObject())) {
    std::abort();  // an object decodes whenever the same body decodes to null or an object
  } else if (any.value.IsObject() && any.value.AsObject() != object) {
    std::abort();
  }
  return 0;
}
