#pragma once
// File-system operations; every failure is a file-operation error ("open x: ...").

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace orvane {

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
