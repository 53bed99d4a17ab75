#include "archive/zip_extract.h"

#include <unordered_set>
#include <vector>

#include "archive/entry_name.h"
#include "base/file.h"
#include "base/path.h"

namespace orvane::archive {

namespace {

// Decompression runs faster into large pieces; stored bytes are copied faster in small ones,
// which stay in the processor's cache between the read, the CRC and the write.
constexpr size_t kCopyBufferSize = 512 * 1024;
constexpr size_t kStoredPieceSize = 64 * 1024;

Error CopyContent(Reader& in, OutputFile& out, char* buffer, size_t size) {
  for (;;) {
    const ReadResult got = in.Read(buffer, size);
    if (got.count > 0) {
      if (Error e = out.Write(buffer, got.count)) return e;
    }
    if (got.error) return got.error;
    if (got.count == 0) return Error();
  }
}

}  // namespace

Error UnpackZip(ZipReader& zip, const std::string& outputDir, bool backslashSeparates) {
  std::vector<char> buffer(kCopyBufferSize);
  // The directories made (or found) so far in this unpacking, so that each is looked at once.
  std::unordered_set<std::string> madeDirs;
  const std::vector<ZipEntry>& entries = zip.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Result<Reader*> inFile = zip.OpenEntry(i);
    if (inFile.error) return inFile.error;
    const ZipEntry& entry = entries[i];
    std::string outPath = PathJoin(outputDir, entry.name);
    if (IsUnsafeEntryName(entry.name, backslashSeparates)) {
      return Error::Text("zip: illegal file path " + QuoteName(entry.name));
    }
    if (entry.IsDirectory()) {
      if (Error e = MakeDirectories(outPath)) return e;
      madeDirs.insert(std::move(outPath));
      continue;
    }
    std::string parent = ParentDir(outPath);
    if (!madeDirs.contains(parent)) {
      // A failure here shows again, and more precisely, when the file is created.
      if (!MakeDirectories(parent)) madeDirs.insert(std::move(parent));
    }
    Result<OutputFile> outFile = OutputFile::Create(outPath);
    if (outFile.error) return outFile.error;
    const size_t piece = entry.method == 0 ? kStoredPieceSize : buffer.size();
    if (Error e = CopyContent(*inFile.value, outFile.value, buffer.data(), piece)) return e;
  }
  return Error();
}

}  // namespace orvane::archive
