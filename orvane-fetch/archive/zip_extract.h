#pragma once
// Unpacking an opened zip archive into a directory, entry by entry in directory order.

#include <string>

#include "archive/zip_reader.h"
#include "base/error.h"

namespace orvane::archive {

// Directory entries become directories; every other entry becomes a file (created or
// truncated) below its parent chain. Only content reaches the disk. Nothing is written through
// a link below `outputDir` or over the archive itself: such an entry is refused. Ends at the
// first failure, leaving what was written so far. `backslashSeparates` selects the stricter name
// rule of hosts on which a backslash separates path elements.
Error UnpackZip(ZipReader& zip, const std::string& outputDir, bool backslashSeparates);

}  // namespace orvane::archive
