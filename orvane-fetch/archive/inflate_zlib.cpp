/*
 * Raw inflate and CRC-32 on top of zlib. One z_stream is set up in the constructor, reused through
 * Reset and freed in the destructor, each step depending on whether the setup succeeded. Inflate
 * supplies new buffers per call and reports how much of each was used.
 */
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "archive/inflate.h"

namespace orvane::archive {

struct RawInflater::State {
  z_stream zs;
  bool ready = false;
};

namespace {

uInt Clamp(size_t size) {
  return static_cast<uInt>(std::min<size_t>(size, std::numeric_limits<uInt>::max()));
}

}  // namespace

RawInflater::RawInflater() : state_(std::make_unique<State>()) {
  // Null allocator fields make zlib use its default allocation functions; they must be set before
  // inflateInit2.
  std::memset(&state_->zs, 0, sizeof state_->zs);
  // Negative window bits: raw deflate without a wrapper.
  state_->ready = inflateInit2(&state_->zs, -MAX_WBITS) == Z_OK;
}

RawInflater::~RawInflater() {
  if (state_->ready) inflateEnd(&state_->zs);
}

void RawInflater::Reset() {
  if (state_->ready) inflateReset(&state_->zs);
}

RawInflater::Step RawInflater::Inflate(const unsigned char* in, size_t inSize, unsigned char* out,
                                       size_t outSize) {
  Step step;
  // A failed setup shows up here, as kCorrupt on every call.
  if (!state_->ready) {
    step.status = Status::kCorrupt;
    return step;
  }
  z_stream& zs = state_->zs;
  zs.next_in = const_cast<Bytef*>(in);
  zs.avail_in = Clamp(inSize);
  zs.next_out = out;
  zs.avail_out = Clamp(outSize);
  const uInt inBefore = zs.avail_in;
  const uInt outBefore = zs.avail_out;
  const int rc = inflate(&zs, Z_NO_FLUSH);
  step.consumed = inBefore - zs.avail_in;
  step.produced = outBefore - zs.avail_out;
  if (rc == Z_STREAM_END) {
    // Z_BUF_ERROR only means that no progress was possible with these buffers, so it stays kMore.
    step.status = Status::kStreamEnd;
  } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
    step.status = Status::kCorrupt;
  }
  return step;
}

uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size) {
  // zlib's length may be narrower than size_t, so the CRC is chained over pieces; size 0 returns
  // crc unchanged.
  while (size > 0) {
    const uInt piece = Clamp(size);
    crc = static_cast<uint32_t>(crc32(crc, data, piece));
    data += piece;
    size -= piece;
  }
  return crc;
}

}  // namespace orvane::archive
