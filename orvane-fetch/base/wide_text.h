#pragma once
// Conversions between the tool's UTF-8 text and the UTF-16 that Windows names files and
// arguments in. Written by hand so that broken input turns out the same on every host.

#include <string>
#include <string_view>

namespace orvane {

// Each byte that does not belong to a valid UTF-8 sequence (stray continuation bytes, cut-off or
// overlong sequences, encoded surrogates, values past U+10FFFF) becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);

// An unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

}  // namespace orvane
