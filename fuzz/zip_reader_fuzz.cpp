// Arbitrary bytes as a zip archive: list the entries, judge their names and read every entry's
// content to its end, all in memory. Nothing may crash, hang or read out of bounds, and every
// name that the name test lets through must have its target inside the output directory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/entry_name.h"
#include "archive/zip_reader.h"
#include "base/path.h"
#include "base/quote_text.h"

namespace {

// Under both hosts' rules: joined to the output directory, the name stays below it, and holds
// nothing that the host would read as a separator, a drive or the end of the name.
void CheckTargetStaysInside(const std::string& name) {
  for (const bool backslashSeparates : {false, true}) {
    if (orvane::archive::IsUnsafeEntryName(name, backslashSeparates)) continue;
    const std::string target = orvane::PathJoin("out", name);
    const bool inside = target == "out" || target.starts_with("out/");
    const bool plain = target.find('\0') == std::string::npos &&
                       (!backslashSeparates || target.find_first_of("\\:") == std::string::npos);
    if (!inside || !plain) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto opened = archive::ZipReader::Open(std::make_unique<archive::MemorySource>(bytes));
  if (opened.error) return 0;
  archive::ZipReader& zip = *opened.value;
  char buffer[4096];
  for (size_t i = 0; i < zip.Entries().size(); ++i) {
    const std::string& name = zip.Entries()[i].name;
    CheckTargetStaysInside(name);
    (void)QuoteBytes(name);
    const Result<Reader*> stream = zip.OpenEntry(i);
    if (stream.error) continue;
    // Deflate expands at most about 1032:1, so reading to the end stays bounded.
    for (;;) {
      const ReadResult got = stream.value->Read(buffer, sizeof buffer);
      if (got.error || got.count == 0) break;
    }
  }
  return 0;
}
