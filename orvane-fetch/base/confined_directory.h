#pragma once
// A directory below which names are resolved element by element without following a symbolic
// link (on Windows, a reparse point: a symbolic link or a junction), so that nothing made or
// written below it lands anywhere else. Links in the directory's own path are followed.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/file.h"

namespace orvane {

class ConfinedDirectory {
 public:
  // Why making something below the directory failed. `link` is set when the way passes a link:
  // the directory's path joined with the elements up to and including the link. Every other
  // failure is `error`. Both are empty on success.
  struct Failure {
    Error error;
    std::string link;
    explicit operator bool() const { return error || !link.empty(); }
  };

  // `path` as the caller shows it (not cleaned; empty means the working directory). Nothing is
  // touched until the first operation, which opens the directory, making it when it is missing.
  explicit ConfinedDirectory(std::string path);
  ~ConfinedDirectory();
  ConfinedDirectory(const ConfinedDirectory&) = delete;
  ConfinedDirectory& operator=(const ConfinedDirectory&) = delete;

  // How the host names what the walk refuses to pass ("symbolic link", "reparse point").
  static std::string_view LinkNoun();

  // In both operations `name` is "/"-separated, relative and cleaned: no "." or ".." element,
  // or "." alone for the directory itself. Errors name the path joined with the directory's.

  // Makes the directory `name` and every missing one above it; succeeds when it exists. Error
  // word "mkdir", naming the directory whose creation failed.
  Failure MakeDirectories(std::string_view name);

  // Makes the directories above the file `name`, then creates it, or opens the file that is
  // there without changing it, for reading and writing (0666 before the mask). Only a regular
  // file is opened. Error word "open", naming the file.
  Failure OpenFile(std::string_view name, OutputFile& file);

 private:
  class Host;
  // The elements of `name`, none for "."; the error "<word> <path>: invalid argument" for a
  // name that holds a NUL byte or a ".." element.
  Result<std::vector<std::string>> Elements(std::string_view word, std::string_view name) const;

  std::string path_;
  std::unique_ptr<Host> host_;
};

}  // namespace orvane
