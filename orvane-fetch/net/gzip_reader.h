#pragma once
// Decompresses a gzip-encoded body as it is read, so nothing is held whole.

#include <memory>

#include "base/stream.h"

namespace orvane::net {

// Reads gzip data (one or more members) from `source`; data that is not gzip fails the first
// read with "gzip: invalid header", a body cut short with "unexpected EOF".
std::unique_ptr<Reader> NewGzipReader(std::unique_ptr<Reader> source);

}  // namespace orvane::net
