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

ConfinedDirectory::Failure ConfinedDirectory::MakeDirectories(std::string_view name) {
  const Result<std::vector<std::string>> split = Elements("mkdir", name);
  if (split.error) return Failure::Of(split.error);
  if (Error e = OpenOnHost()) return Failure::Of(e);
  return MakeDirectoriesOnHost(split.value);
}

ConfinedDirectory::Failure ConfinedDirectory::MakeFile(std::string_view name,
                                                       const FileIdentity& keep, OutputFile& file) {
  std::string outPath = PathJoin(path_, name);
  const Result<std::vector<std::string>> split = Elements("open", name);
  if (split.error) return Failure::Of(split.error);
  if (split.value.empty()) return Failure::Of(FileOpError("open", outPath, "is a directory"));
  if (Error e = OpenOnHost()) return Failure::Of(e);
  return MakeFileOnHost(split.value, std::move(outPath), keep, file);
}

}  // namespace orvane
