#pragma once
// Finding a program by its bare name on a search path, the way the host names programs: the
// directories in order, an empty entry meaning the current directory, and in each directory the
// name with each of the host's program extensions (just the name itself on POSIX).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::archive {

struct SearchRules {
  char listSeparator = ':';
  std::vector<std::string> extensions = {""};  // appended to the name, tried in order
  // The first is put between a directory and the name, unless the directory already ends in
  // one of them.
  std::string directorySeparators = "/";
};

// The paths tried for `name`, in order.
std::vector<std::string> SearchCandidates(std::string_view name, std::string_view searchPath,
                                          const SearchRules& rules);

// The first candidate for which `isRunnable` holds; nullopt when there is none.
std::optional<std::string> FindProgram(std::string_view name, std::string_view searchPath,
                                       const SearchRules& rules,
                                       const std::function<bool(const std::string&)>& isRunnable);

// Program extensions from a PATHEXT value: items separated by ";", empty items skipped, a
// missing leading "." added; ".COM;.EXE;.BAT;.CMD" when the value is empty.
std::vector<std::string> ExtensionsFromPathExt(std::string_view pathExt);

}  // namespace orvane::archive
