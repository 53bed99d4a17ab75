#pragma once
// ExtractFile: unpacks a release archive into the output directory, then deletes the archive.
// A name whose last extension is exactly ".zip" is unpacked by our zip reader, every other one
// by the external `tar`. The archive is deleted only after a complete unpacking.

#include <string>

#include "base/error.h"

namespace orvane {

Error ExtractFile(const std::string& filePath, const std::string& outputDir);

}  // namespace orvane
