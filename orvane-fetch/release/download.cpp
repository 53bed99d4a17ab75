#include "release/download.h"

#include <array>

#include "base/file.h"
#include "net/do_get.h"

namespace orvane {

Error DownloadFile(const std::string& fromUrl, const std::string& toPath) {
  return DownloadFile(fromUrl, toPath, kArchiveStallLimit);
}

Error DownloadFile(const std::string& fromUrl, const std::string& toPath,
                   std::chrono::milliseconds stallLimit) {
  // Declared before the response, so the body is always closed before the file.
  Result<OutputFile> out = OutputFile::Create(toPath);
  if (out.error) return out.error;

  Result<std::unique_ptr<net::Response>> resp = net::DoGet(fromUrl, stallLimit);
  if (resp.error) return resp.error;

  std::array<char, 32 * 1024> buffer;
  for (;;) {
    const ReadResult piece = resp.value->Read(buffer.data(), buffer.size());
    if (piece.count > 0) {
      Error written = out.value.Write(buffer.data(), piece.count);
      if (written) return written;
    }
    if (piece.error) return piece.error;
    if (piece.count == 0) return Error();
  }
}

}  // namespace orvane
