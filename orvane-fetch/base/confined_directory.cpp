#include "base/confined_directory.h"

#include "base/path.h"

namespace orvane {

Result<std::vector<std::string>> ConfinedDirectory::Elements(std::string_view word,
                                                             std::string_view name) const {
  std::vector<std::string> elements;
  bool valid = name.find('\0') == std::string_view::npos;
  size_t start = 0;
  while (valid && start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view element = name.substr(start, end - start);
    // A ".." would lead out of the directory; cleaned names hold none.
    valid = element != "..";
    if (!element.empty() && element != ".") elements.emplace_back(element);
    start = end + 1;
  }
  if (!valid) return {{}, FileOpError(word, PathJoin(path_, name), "invalid argument")};
  return {std::move(elements), Error()};
}

}  // namespace orvane
