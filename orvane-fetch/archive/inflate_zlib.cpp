/*
 * Hands out the reference decoder as the fast one, so callers learn that decoding damaged data a
 * second time is pointless.
 */
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "archive/inflate.h"

// Builds without ISA-L: zlib decodes and checks everything.
namespace orvane::archive {

std::unique_ptr<RawInflater> MakeFastInflater() {
  return MakeReferenceInflater();
}

bool FastInflaterIsReference() {
  return true;
}

uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size) {
  while (size > 0) {
    // zlib's length type can be narrower than size_t, so each piece continues the CRC of the one
    // before.
    const auto piece = static_cast<uInt>(std::min<size_t>(size, std::numeric_limits<uInt>::max()));
    crc = static_cast<uint32_t>(crc32(crc, data, piece));
    data += piece;
    size -= piece;
  }
  return crc;
}

}  // namespace orvane::archive
