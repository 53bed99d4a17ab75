#pragma once
// Facts about the host that change how names are judged and named.

#include <string_view>

namespace orvane {

// kHostLinkNoun: what the host calls an entry that leads elsewhere, as errors name it (on
// Windows any reparse point: a symbolic link or a junction).
#ifdef _WIN32
inline constexpr bool kHostHasBackslashSeparator = true;
inline constexpr std::string_view kHostLinkNoun = "reparse point";
#else
inline constexpr bool kHostHasBackslashSeparator = false;
inline constexpr std::string_view kHostLinkNoun = "symbolic link";
#endif

}  // namespace orvane
