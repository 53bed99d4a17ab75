#pragma once
// The extended-length form of a full Windows path. The file API takes a path of any length in
// that form; without it a path of 260 characters (MAX_PATH) or more fails on Windows unless the
// system and the program both opt in to long paths.

#include <string>
#include <string_view>

namespace orvane {

// `fullPath` as GetFullPathNameW gives it, with "\\?\" in front of a drive path ("C:\x") and
// "\\?\UNC\" in place of the leading "\\" of a share ("\\server\share\x"). Every other form
// stays as it is: a path that is extended-length already, a device path ("\\.\NUL"), and
// anything that is not a full path, since the prefix turns off the system's own parsing.
std::u16string ExtendedLengthPath(std::u16string_view fullPath);

}  // namespace orvane
