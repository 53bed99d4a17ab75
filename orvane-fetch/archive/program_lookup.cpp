/*
 * Turns a program name and a search path into an ordered list of full candidates, and picks the
 * first that the caller's predicate accepts. It touches no file itself: host differences come in
 * through SearchRules and the predicate.
 */
#include "archive/program_lookup.h"

#include "base/split_list.h"

namespace orvane::archive {

std::vector<std::string> SearchCandidates(std::string_view name, std::string_view searchPath,
                                          const SearchRules& rules) {
  std::vector<std::string> candidates;
  // An unset or empty search path names no directory at all, not the current one.
  if (searchPath.empty()) return candidates;
  // With the default rules, "tar" on "/usr/bin::/opt/" gives "/usr/bin/tar", "./tar" and
  // "/opt/tar".
  for (std::string_view dir : SplitList(searchPath, rules.listSeparator)) {
    // This also keeps base.back() below from being called on an empty string.
    if (dir.empty()) dir = ".";
    std::string base(dir);
    if (!rules.directorySeparators.empty() &&
        rules.directorySeparators.find(base.back()) == std::string::npos) {
      base += rules.directorySeparators.front();
    }
    base += name;
    // The extensions vary fastest, so an earlier directory wins over an earlier extension.
    for (const std::string& extension : rules.extensions) candidates.push_back(base + extension);
  }
  return candidates;
}

std::optional<std::string> FindProgram(std::string_view name, std::string_view searchPath,
                                       const SearchRules& rules,
                                       const std::function<bool(const std::string&)>& isRunnable) {
  for (std::string& candidate : SearchCandidates(name, searchPath, rules)) {
    if (isRunnable(candidate)) return std::move(candidate);
  }
  return std::nullopt;
}

std::vector<std::string> ExtensionsFromPathExt(std::string_view pathExt) {
  if (pathExt.empty()) pathExt = ".COM;.EXE;.BAT;.CMD";
  std::vector<std::string> extensions;
  for (std::string_view item : SplitList(pathExt, ';')) {
    // Skipped before front() is called, which needs a character: "EXE;;.BAT" gives ".EXE" and
    // ".BAT".
    if (item.empty()) continue;
    std::string extension(item);
    if (extension.front() != '.') extension.insert(extension.begin(), '.');
    extensions.push_back(std::move(extension));
  }
  return extensions;
}

}  // namespace orvane::archive
