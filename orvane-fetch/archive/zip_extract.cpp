#include "archive/zip_extract.h"

#include <vector>

#include "archive/entry_name.h"
#include "base/confined_directory.h"
#include "base/file.h"
#include "base/path.h"
#include "base/quote_text.h"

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

Error Refusal(const ZipEntry& entry, const ConfinedDirectory::Failure& failure) {
  if (failure.link.empty()) return failure.error;
  return Error::Text("zip: " + QuoteBytes(entry.name) + " would be written through the " +
                     std::string(kHostLinkNoun) + " " + failure.link);
}

}  // namespace

Error UnpackZip(ZipReader& zip, const std::string& outputDir, bool backslashSeparates) {
  std::vector<char> buffer(kCopyBufferSize);
  ConfinedDirectory tree(outputDir);
  // Writing over the archive would destroy what is being read, and the archive is deleted at
  // the end; it may be reached by its own name or by another one (a hard link).
  const FileIdentity archive = zip.ArchiveIdentity();
  const std::vector<ZipEntry>& entries = zip.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Result<Reader*> inFile = zip.OpenEntry(i);
    if (inFile.error) return inFile.error;
    const ZipEntry& entry = entries[i];
    if (IsUnsafeEntryName(entry.name, backslashSeparates)) {
      return Error::Text("zip: illegal file path " + QuoteBytes(entry.name));
    }
    const std::string name = CleanPath(entry.name);
    if (entry.IsDirectory()) {
      if (ConfinedDirectory::Failure f = tree.MakeDirectories(name)) return Refusal(entry, f);
      continue;
    }
    OutputFile outFile;
    if (ConfinedDirectory::Failure f = tree.MakeFile(name, archive, outFile)) {
      if (!f.kept) return Refusal(entry, f);
      return Error::Text("zip: " + QuoteBytes(entry.name) + " would overwrite the archive " +
                         PathJoin(outputDir, name));
    }
    const size_t piece = entry.method == 0 ? kStoredPieceSize : buffer.size();
    if (Error e = CopyContent(*inFile.value, outFile, buffer.data(), piece)) return e;
  }
  return Error();
}

}  // namespace orvane::archive
