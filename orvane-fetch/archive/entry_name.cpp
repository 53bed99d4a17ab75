#include "archive/entry_name.h"

#include "base/path.h"

namespace orvane::archive {

namespace {

// Windows drops the dots and spaces at the end of a name element ("a. " opens "a"), and its
// path rules read an element such as "..." or ".. " in more than one way: such a name cannot be
// written as it stands, and could be taken for "..".
bool HasElementEndingInDotOrBlank(std::string_view name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view element = name.substr(start, end - start);
    if (!element.empty() && element != "." && element != ".." &&
        (element.back() == '.' || element.back() == ' ')) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

bool IsUnsafeEntryName(std::string_view name, bool backslashSeparates) {
  if (!name.empty() && name.front() == '/') return true;
  if (name.find('\0') != std::string_view::npos) return true;
  if (backslashSeparates && name.find_first_of("\\:") != std::string_view::npos) return true;
  if (backslashSeparates && HasElementEndingInDotOrBlank(name)) return true;
  const std::string cleaned = CleanPath(name);
  return cleaned == ".." || cleaned.starts_with("../");
}

}  // namespace orvane::archive
