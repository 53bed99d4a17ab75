#pragma once
// FetchRelease: one release entry brought into the output directory for one platform.

#include <string>

#include "base/error.h"
#include "base/json_value.h"

namespace orvane {

// The archive name, extension and release directory name derived from a download link.
struct ReleaseNames {
  std::string filename;       // the link's text after its last "/", raw
  std::string extension;      // from the last "." of filename, "" when it has none
  std::string filenameNoExt;  // filename without extension: the release directory name
};
ReleaseNames DeriveReleaseNames(const std::string& link);

// Returns true when this call downloaded and unpacked the release; never true with an error.
// A release counts as present when anything exists at outputDir joined with its directory name.
Result<bool> FetchRelease(const json::Value& releaseConfg, const std::string& platform,
                          const std::string& outputDir, bool verbose);

}  // namespace orvane
