// Runs DownloadFile once, for the download-alone comparison of bench/fetch_bench.sh.
//   download_driver URL PATH
#include <cstdio>

#include "release/download.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s URL PATH\n", argv[0]);
    return 2;
  }
  const orvane::Error err = orvane::DownloadFile(argv[1], argv[2]);
  if (err) {
    std::fprintf(stderr, "%s\n", err.Message().c_str());
    return 1;
  }
  return 0;
}
