/*
 * Implements the reference RawInflater on a zlib z_stream. The constructor sets the stream up
 * once, Reset rewinds it for another entry without allocating again, and ready_ guards each use of
 * it.
 */
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "archive/inflate.h"

namespace orvane::archive {

namespace {

uInt Clamp(size_t size) {
  return static_cast<uInt>(std::min<size_t>(size, std::numeric_limits<uInt>::max()));
}

class ZlibInflater : public RawInflater {
 public:
  ZlibInflater() {
    // Zeroed allocator fields make zlib use its default allocation functions.
    std::memset(&zs_, 0, sizeof zs_);
    // Negative window bits: raw deflate without a wrapper.
    ready_ = inflateInit2(&zs_, -MAX_WBITS) == Z_OK;
  }
  ~ZlibInflater() override {
    if (ready_) inflateEnd(&zs_);
  }
  // zlib's internal state points back to its z_stream, and a copy would also release that state
  // twice.
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  void Reset() override {
    if (ready_) inflateReset(&zs_);
  }

  Step Inflate(const unsigned char* in, size_t inSize, unsigned char* out,
               size_t outSize) override {
    Step step;
    // The constructor cannot return an error, so a failed setup shows up here, with nothing
    // consumed or produced.
    if (!ready_) {
      step.status = Status::kCorrupt;
      return step;
    }
    zs_.next_in = const_cast<Bytef*>(in);
    zs_.avail_in = Clamp(inSize);
    zs_.next_out = out;
    zs_.avail_out = Clamp(outSize);
    const uInt inBefore = zs_.avail_in;
    const uInt outBefore = zs_.avail_out;
    const int rc = inflate(&zs_, Z_NO_FLUSH);
    step.consumed = inBefore - zs_.avail_in;
    step.produced = outBefore - zs_.avail_out;
    // Z_BUF_ERROR only means that no progress was possible, for example with empty input. It stays
    // kMore with both counts zero, and the caller decides whether the data ended early.
    if (rc == Z_STREAM_END) {
      step.status = Status::kStreamEnd;
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      step.status = Status::kCorrupt;
    }
    return step;
  }

 private:
  z_stream zs_;
  bool ready_ = false;
};

}  // namespace

std::unique_ptr<RawInflater> MakeReferenceInflater() {
  return std::make_unique<ZlibInflater>();
}

}  // namespace orvane::archive
