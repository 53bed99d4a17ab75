#pragma once
// A byte stream read in pieces: a response body, a decompressor, a zip entry.

#include <cstddef>

#include "base/error.h"

namespace orvane {

// One read: `count` bytes were stored (possibly together with an error). A result with
// count 0 and no error means the stream has ended; a read never returns 0 bytes otherwise.
struct ReadResult {
  size_t count = 0;
  Error error;
};

class Reader {
 public:
  virtual ~Reader() = default;
  virtual ReadResult Read(char* buffer, size_t size) = 0;
};

}  // namespace orvane
