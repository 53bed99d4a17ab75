#pragma once
// Our zip container reader: the end-of-central-directory record (with its zip64 records), the
// central directory in order, and each entry's content as a stream that undoes stored (0) or
// deflated (8) data and tests the CRC-32 at its end. The archive is read in place by offset;
// the reader keeps one set of buffers that every entry stream reuses.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/byte_source.h"
#include "base/error.h"
#include "base/stream.h"

namespace orvane::archive {

struct ZipEntry {
  std::string name;  // the bytes of the central directory, unconverted
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint64_t localHeaderOffset = 0;

  bool IsDirectory() const { return !name.empty() && name.back() == '/'; }
  bool HasDataDescriptor() const { return (flags & 0x0008) != 0; }
};

class ZipReader {
 public:
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  static Result<std::unique_ptr<ZipReader>> Open(std::unique_ptr<ByteSource> source);
  static Result<std::unique_ptr<ZipReader>> OpenFile(const std::string& path);

  // In central-directory order.
  const std::vector<ZipEntry>& Entries() const { return entries_; }

  // The content stream of entry `index`. It belongs to the reader and stays valid until the
  // next OpenEntry; opening the next entry ends the previous stream.
  Result<Reader*> OpenEntry(size_t index);

  // Which file the archive is read from; unknown for an archive in memory.
  FileIdentity ArchiveIdentity() const { return source_->Identity(); }

 private:
  class EntryStream;
  explicit ZipReader(std::unique_ptr<ByteSource> source);
  Error ReadDirectory();

  std::unique_ptr<ByteSource> source_;
  std::vector<ZipEntry> entries_;
  std::unique_ptr<EntryStream> stream_;
};

}  // namespace orvane::archive
