#pragma once
// Reading a whole zip entry in tests, in pieces of a chosen size.

#include <string>

#include "archive/zip_reader.h"

namespace orvane::archive {

// The whole content of entry `index`, and the error that ended it.
struct Content {
  std::string data;
  Error error;
};

inline Content ReadEntry(ZipReader& zip, size_t index, size_t piece = 7000) {
  Content content;
  const Result<Reader*> stream = zip.OpenEntry(index);
  if (stream.error) {
    content.error = stream.error;
    return content;
  }
  std::string buffer(piece, '\0');
  for (;;) {
    const ReadResult got = stream.value->Read(buffer.data(), buffer.size());
    content.data.append(buffer.data(), got.count);
    if (got.error) {
      content.error = got.error;
      return content;
    }
    if (got.count == 0) return content;
  }
}

}  // namespace orvane::archive
