#pragma once
// File-system operations; every failure is a file-operation error ("open x: ...").
//
// A path that holds a NUL byte names no file on any host: the system would stop reading it at
// the NUL and act on a shorter name than the one given. Every operation here refuses such a path
// with "<word> <path>: invalid argument" before the system sees it, and PathExists finds nothing
// there.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace orvane {

class ConfinedDirectory;

// Which file an open file is: two equal known values name the same file.
struct FileIdentity {
  bool known = false;
  uint64_t device = 0;  // the device, or on Windows the volume's serial number
  uint64_t file = 0;    // the inode, or on Windows the file index
  bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file, a POSIX descriptor or a Windows HANDLE value; unknown when the
// system cannot tell it.
FileIdentity IdentityOfOpenFile(std::intptr_t handle);

// The file-operation error for a path that holds a NUL byte; empty for every other path. Host
// code that hands a path to the system by its own means checks it with this first.
Error RefuseNulPath(std::string_view word, std::string_view path);

// A file created (or truncated) for reading and writing; closed when it goes out of scope.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  // Permission bits 0666 before the file-creation mask; error word "open".
  static Result<OutputFile> Create(std::string path);

  // Writes all of `size` bytes; error word "write".
  Error Write(const char* data, size_t size);
  void Close();
  bool IsOpen() const;

 private:
  friend class ConfinedDirectory;
  OutputFile(std::string path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}

  std::string path_;
  std::intptr_t handle_ = -1;  // a POSIX descriptor or a Windows HANDLE value
};

// True when anything exists at `path`; every failure of the query counts as absent.
bool PathExists(const std::string& path);

// Makes `path` and every missing directory above it (0777 before the mask); succeeds when it
// exists as a directory. Error word "mkdir", naming the directory whose creation failed.
Error MakeDirectories(const std::string& path);

// The whole content of a file; error word "open" or "read".
Result<std::string> ReadWholeFile(const std::string& path);

// Error word "remove".
Error RemoveFile(const std::string& path);

}  // namespace orvane
