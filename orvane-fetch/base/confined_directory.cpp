/*
 * Checks and splits names before any host code runs. Both operations keep one order: Elements
 * refuses a bad name, OpenOnHost opens or makes the directory itself, and the host part then walks
 * the elements. A refused name therefore leaves the disk untouched.
 */
#include "base/confined_directory.h"

#include "base/path.h"
#include "base/split_list.h"

namespace orvane {

Result<std::vector<std::string>> ConfinedDirectory::Elements(std::string_view word,
                                                             std::string_view name) const {
  const auto invalid = [&]() -> Result<std::vector<std::string>> {
    return {{}, FileOpError(word, PathJoin(path_, name), "invalid argument")};
  };
  if (name.find('\0') != std::string_view::npos) return invalid();
  std::vector<std::string> elements;
  for (const std::string_view element : SplitList(name, '/')) {
    // A ".." would lead out of the directory; cleaned names hold none.
    if (element == "..") return invalid();
    // Dropping empty and "." elements turns "a/./b//c" into a, b, c, and "." into an empty list.
    if (!element.empty() && element != ".") elements.emplace_back(element);
  }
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
  // The host part takes the last element as the file, so an empty list must stop here: size() - 1
  // would wrap.
  if (split.value.empty()) return Failure::Of(FileOpError("open", outPath, "is a directory"));
  if (Error e = OpenOnHost()) return Failure::Of(e);
  return MakeFileOnHost(split.value, std::move(outPath), keep, file);
}

}  // namespace orvane
