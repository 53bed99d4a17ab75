#pragma once
// Judging zip entry names before anything is written for them, and showing a refused name.

#include <string>
#include <string_view>

namespace orvane::archive {

// True for a name whose target could leave the output directory: a leading "/", a name that
// cleans to ".." or begins with "../", a NUL byte (the system would cut the name there), and,
// where a backslash also separates path elements (Windows), any backslash or ":" and any
// element other than "." and ".." that ends in a dot or a space.
bool IsUnsafeEntryName(std::string_view name, bool backslashSeparates);

}  // namespace orvane::archive
