/*
 * Raw inflate and CRC-32 on top of ISA-L. The decoder state lives in RawInflater between calls,
 * while the input and output buffers are set afresh for each one. Progress is measured by how far
 * the library lowered the two available counts.
 */
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>

#include "archive/inflate.h"

namespace orvane::archive {

struct RawInflater::State {
  inflate_state isal;
};

namespace {

// The fields are set after isal_inflate_init because that call resets them.
void StartStream(inflate_state& state) {
  isal_inflate_init(&state);
  state.crc_flag = ISAL_DEFLATE;  // raw deflate: no wrapper, no checksum of its own
  state.hist_bits = 0;            // the full 32 KiB window
}

// ISA-L counts in 32 bits. A larger buffer is used only in part, so callers must go on from
// consumed and produced.
uint32_t Clamp32(size_t size) {
  return static_cast<uint32_t>(std::min<size_t>(size, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

RawInflater::RawInflater() : state_(std::make_unique<State>()) {
  StartStream(state_->isal);
}

RawInflater::~RawInflater() = default;

void RawInflater::Reset() {
  StartStream(state_->isal);
}

RawInflater::Step RawInflater::Inflate(const unsigned char* in, size_t inSize, unsigned char* out,
                                       size_t outSize) {
  inflate_state& state = state_->isal;
  state.next_in = const_cast<unsigned char*>(in);
  state.avail_in = Clamp32(inSize);
  state.next_out = out;
  state.avail_out = Clamp32(outSize);
  const uint32_t inBefore = state.avail_in;
  const uint32_t outBefore = state.avail_out;
  const int rc = isal_inflate(&state);
  Step step;
  step.consumed = inBefore - state.avail_in;
  step.produced = outBefore - state.avail_out;
  // Only negative codes are errors; running out of input or output leaves the status at kMore.
  if (rc < 0) {
    step.status = Status::kCorrupt;
  } else if (state.block_state == ISAL_BLOCK_FINISH) {
    step.status = Status::kStreamEnd;
  }
  return step;
}

uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size) {
  return crc32_gzip_refl(crc, data, size);
}

}  // namespace orvane::archive
