#pragma once
// Raw deflate decompression (no zlib or gzip wrapper) and the CRC-32 of zip entries. Two
// decoders behind one interface: zlib's, whose account of damaged data is the one the tool gives
// on every build, and the build's fast one (ISA-L where it is available, zlib's elsewhere).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvane::archive {

class RawInflater {
 public:
  enum class Status { kMore, kStreamEnd, kCorrupt };
  struct Step {
    size_t consumed = 0;  // input bytes taken
    size_t produced = 0;  // output bytes stored
    Status status = Status::kMore;
  };

  virtual ~RawInflater() = default;

  // Starts a new stream, keeping the allocated state.
  virtual void Reset() = 0;
  // Decompresses as much of `in` into `out` as fits. kStreamEnd once the final block is done and
  // all its output delivered; kCorrupt when the data cannot be deflate data.
  virtual Step Inflate(const unsigned char* in, size_t inSize, unsigned char* out,
                       size_t outSize) = 0;
};

// zlib's decoder. On damaged data it stops at the same place however the input and output are
// cut into pieces: the input it took by then is the offset that the error names, and the output
// it stored the bytes that reach the entry's file.
std::unique_ptr<RawInflater> MakeReferenceInflater();

// The build's fast decoder. Unless it is the reference one, it may stop at another place on
// damaged data (ISA-L reads ahead), so a caller that meets damage decodes again with the
// reference one.
std::unique_ptr<RawInflater> MakeFastInflater();
bool FastInflaterIsReference();

// CRC-32 (the reflected IEEE polynomial of zip and gzip), continued from `crc` (0 to start).
uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size);

}  // namespace orvane::archive
