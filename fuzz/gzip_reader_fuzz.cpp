// The gzip body decoder on arbitrary bytes, handed over in pieces whose sizes the input picks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/gzip_reader.h"

namespace {

class Pieces : public orvane::Reader {
 public:
  Pieces(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  orvane::ReadResult Read(char* buffer, size_t size) override {
    if (pos_ >= size_) return {};
    const size_t step = 1 + data_[pos_] % 61;
    const size_t n = std::min({size, step, size_ - pos_});
    std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return {n, {}};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto reader = orvane::net::NewGzipReader(std::make_unique<Pieces>(data, size));
  char buffer[777];
  // A small input may inflate to a lot; stop after a bounded amount.
  for (size_t total = 0; total < (64u << 20);) {
    const orvane::ReadResult r = reader->Read(buffer, sizeof buffer);
    if (r.error || r.count == 0) break;
    total += r.count;
  }
  return 0;
}
