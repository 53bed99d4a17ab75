#pragma once
// Facts about the host that change how names are judged.

namespace orvane {

#ifdef _WIN32
inline constexpr bool kHostHasBackslashSeparator = true;
#else
inline constexpr bool kHostHasBackslashSeparator = false;
#endif

}  // namespace orvane
