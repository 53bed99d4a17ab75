#pragma once
// Slash-separated path operations. Only "/" separates elements: a backslash or a colon is an
// ordinary character, so "C:\x" joined with "n" is "C:\x/n" on every host.

#include <string>
#include <string_view>

namespace orvane {

// Lexical cleaning: runs of "/" become one, "." elements go, ".." drops the element before it
// (a ".." right after a leading "/" is dropped), no trailing "/" except for "/", empty gives ".".
std::string CleanPath(std::string_view path);

// dir + "/" + name, an empty part skipped, then cleaned; two empty parts give "".
std::string PathJoin(std::string_view dir, std::string_view name);

// From the last "." of the last element to the end, "." included; "" when that element has none.
std::string_view LastExtension(std::string_view path);

// The text up to and including the last "/", cleaned; "." when there is no "/".
std::string ParentDir(std::string_view path);

// Facts about the host's file system that change how names from outside are judged and named.
// kHostHasBackslashSeparator: the host's file API also takes "\\" (and a drive's ":") as a
// separator, which the path operations above never do. kHostLinkNoun: what the host calls an
// entry that leads elsewhere, as errors name it (on Windows any reparse point: a symbolic link or
// a junction).
#ifdef _WIN32
inline constexpr bool kHostHasBackslashSeparator = true;
inline constexpr std::string_view kHostLinkNoun = "reparse point";
#else
inline constexpr bool kHostHasBackslashSeparator = false;
inline constexpr std::string_view kHostLinkNoun = "symbolic link";
#endif

}  // namespace orvane
