#pragma once
// Raw deflate decompression (no zlib or gzip wrapper) and the CRC-32 of zip entries. One header,
// two builds: ISA-L where it is available for speed, zlib elsewhere.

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

  RawInflater();
  ~RawInflater();
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  // Starts a new stream, keeping the allocated state.
  void Reset();
  // Decompresses as much of `in` into `out` as fits. kStreamEnd once the final block is done and
  // all its output delivered; kCorrupt when the data cannot be deflate data.
  Step Inflate(const unsigned char* in, size_t inSize, unsigned char* out, size_t outSize);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// CRC-32 (the reflected IEEE polynomial of zip and gzip), continued from `crc` (0 to start).
uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size);

}  // namespace orvane::archive
