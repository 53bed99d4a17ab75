// Unpacks one zip archive into a directory with the tool's own reader, keeping the archive, so
// that bench/extract_bench.sh can time it against other unpackers on the same files.
// Usage: extract_driver <archive.zip> <output-dir>

#include <cstdio>

#include "archive/zip_extract.h"
#include "archive/zip_reader.h"
#include "base/path.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <archive.zip> <output-dir>\n", argv[0]);
    return 2;
  }
  auto zip = orvane::archive::ZipReader::OpenFile(argv[1]);
  orvane::Error err = zip.error;
  if (!err)
    err = orvane::archive::UnpackZip(*zip.value, argv[2], orvane::kHostHasBackslashSeparator);
  if (err) {
    std::fprintf(stderr, "%s\n", err.Message().c_str());
    return 1;
  }
  return 0;
}
