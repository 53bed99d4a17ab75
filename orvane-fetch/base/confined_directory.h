#pragma once
// A directory below which names are resolved element by element without following a symbolic
// link (on Windows, a reparse point: a symbolic link or a junction), so that nothing made or
// written below it lands anywhere else. Links in the directory's own path are followed.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/file.h"

namespace orvane {

class ConfinedDirectory {
 public:
  // Why making something below the directory failed. `link` is set when the way passes a link:
  // the directory's path joined with the elements up to and including the link. `kept` is set
  // when the target is the file that was to be kept. Every other failure is `error`.
  struct Failure {
    Error error;
    std::string link;
    bool kept = false;
    explicit operator bool() const { return error || !link.empty() || kept; }
    static Failure Of(Error error) { return {std::move(error), "", false}; }
    static Failure Through(std::string link) { return {Error(), std::move(link), false}; }
    static Failure Kept() { return {Error(), "", true}; }
  };

  // `path` as the caller shows it (not cleaned; empty means the working directory). Nothing is
  // touched until the first operation, which opens the directory, making it when it is missing.
  explicit ConfinedDirectory(std::string path);
  ~ConfinedDirectory();
  ConfinedDirectory(const ConfinedDirectory&) = delete;
  ConfinedDirectory& operator=(const ConfinedDirectory&) = delete;

  // In both operations `name` is "/"-separated, relative and cleaned: no "." or ".." element,
  // or "." alone for the directory itself. Errors name the path joined with the directory's.

  // Makes the directory `name` and every missing one above it; succeeds when it exists. Error
  // word "mkdir", naming the directory whose creation failed.
  Failure MakeDirectories(std::string_view name);

  // Makes the directories above the file `name`, then creates it, or truncates the file that is
  // there, for reading and writing (0666 before the mask). Only a regular file is opened. The
  // file `keep` (when known) is never changed: a name that reaches it fails with `kept`. Error
  // word "open", naming the file.
  Failure MakeFile(std::string_view name, const FileIdentity& keep, OutputFile& file);

 private:
  class Host;
  // The host's parts of the operations above, given the directory's path opened (or made) and
  // `name` split into its elements.
  Error OpenOnHost();
  Failure MakeDirectoriesOnHost(const std::vector<std::string>& elements);
  Failure MakeFileOnHost(const std::vector<std::string>& elements, std::string outPath,
                         const FileIdentity& keep, OutputFile& file);
  // The elements of `name`, none for "."; the error "<word> <path>: invalid argument" for a
  // name that holds a NUL byte or a ".." element.
  Result<std::vector<std::string>> Elements(std::string_view word, std::string_view name) const;

  std::string path_;
  std::unique_ptr<Host> host_;
};

}  // namespace orvane
