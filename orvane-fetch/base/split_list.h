#pragma once
// Splitting a list held in one text, such as a search path or a list of host names.

#include <string_view>
#include <vector>

namespace orvane {

// The items of `text` between the `separator`s, in order and empty ones included: "a::b" gives
// "a", "" and "b", and an empty text one empty item. A caller that wants no empty items skips
// them.
std::vector<std::string_view> SplitList(std::string_view text, char separator);

}  // namespace orvane
