#include "archive/extract.h"

#include "archive/tar.h"
#include "archive/zip_extract.h"
#include "archive/zip_reader.h"
#include "base/file.h"
#include "base/path.h"

namespace orvane {

namespace {

Error ExtractZip(const std::string& filePath, const std::string& outputDir) {
  Result<std::unique_ptr<archive::ZipReader>> zip = archive::ZipReader::OpenFile(filePath);
  if (zip.error) return zip.error;
  // The reader (and with it the archive file) is released when this returns, before the
  // archive is deleted.
  return archive::UnpackZip(*zip.value, outputDir, kHostHasBackslashSeparator);
}

}  // namespace

Error ExtractFile(const std::string& filePath, const std::string& outputDir) {
  // `tar` would be handed the paths cut at the NUL, as the system reads them.
  if (Error refused = RefuseNulPath("open", filePath)) return refused;
  if (Error refused = RefuseNulPath("open", outputDir)) return refused;
  const Error unpacked = LastExtension(filePath) == ".zip" ? ExtractZip(filePath, outputDir)
                                                           : archive::RunTar(filePath, outputDir);
  if (unpacked) return unpacked;
  return RemoveFile(filePath);
}

}  // namespace orvane
