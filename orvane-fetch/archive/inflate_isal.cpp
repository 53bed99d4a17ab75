/*
 * Implements the fast RawInflater and the CRC-32 with ISA-L. One inflate_state lives across calls,
 * so a stream can be fed in pieces. Each call works out its progress from how far the avail counts
 * fell.
 */
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>

#include "archive/inflate.h"

namespace orvane::archive {

namespace {

// ISA-L counts in 32 bits. A larger buffer is offered only in part, and the consumed and produced
// counts tell the caller where to go on.
uint32_t Clamp32(size_t size) {
  return static_cast<uint32_t>(std::min<size_t>(size, std::numeric_limits<uint32_t>::max()));
}

class IsalInflater : public RawInflater {
 public:
  IsalInflater() { StartStream(); }

  void Reset() override { StartStream(); }

  Step Inflate(const unsigned char* in, size_t inSize, unsigned char* out,
               size_t outSize) override {
    state_.next_in = const_cast<unsigned char*>(in);
    state_.avail_in = Clamp32(inSize);
    state_.next_out = out;
    state_.avail_out = Clamp32(outSize);
    const uint32_t inBefore = state_.avail_in;
    const uint32_t outBefore = state_.avail_out;
    const int rc = isal_inflate(&state_);
    Step step;
    step.consumed = inBefore - state_.avail_in;
    step.produced = outBefore - state_.avail_out;
    // Errors are negative. The other codes do not mark the end of the stream, which is read from
    // block_state instead.
    if (rc < 0) {
      step.status = Status::kCorrupt;
    } else if (state_.block_state == ISAL_BLOCK_FINISH) {
      step.status = Status::kStreamEnd;
    }
    return step;
  }

 private:
  void StartStream() {
    // Must come first, since it sets the two fields below as well.
    isal_inflate_init(&state_);
    state_.crc_flag = ISAL_DEFLATE;  // raw deflate: no wrapper, no checksum of its own
    state_.hist_bits = 0;            // the full 32 KiB window
  }

  inflate_state state_;
};

}  // namespace

std::unique_ptr<RawInflater> MakeFastInflater() {
  return std::make_unique<IsalInflater>();
}

bool FastInflaterIsReference() {
  return false;
}

uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size) {
  return crc32_gzip_refl(crc, data, size);
}

}  // namespace orvane::archive
