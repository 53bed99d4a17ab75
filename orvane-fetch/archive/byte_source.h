#pragma once
// Random access to the bytes of an archive, read in place by offset: a file (pread) or, for
// tests and fuzzing, bytes in memory.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/file.h"

namespace orvane::archive {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads up to `size` bytes at `offset`; fewer only where the source ends (0 at or past its
  // end).
  virtual Result<size_t> ReadAt(uint64_t offset, unsigned char* buffer, size_t size) = 0;
  // Which file the bytes come from; unknown for bytes that are no file.
  virtual FileIdentity Identity() const { return {}; }
};

// Opens a file for reading; error word "open" (and "read" for a failed read later).
Result<std::unique_ptr<ByteSource>> OpenFileSource(const std::string& path);

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  Result<size_t> ReadAt(uint64_t offset, unsigned char* buffer, size_t size) override {
    if (offset >= bytes_.size()) return {0, Error()};
    const size_t count = std::min<uint64_t>(size, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, count);
    return {count, Error()};
  }

 private:
  std::string_view bytes_;  // not owned
};

}  // namespace orvane::archive
