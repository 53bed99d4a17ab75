#pragma once
// DownloadFile: saves what a URL serves, whatever its status, into a file.

#include <string>

#include "base/error.h"

namespace orvane {

// Creates (or truncates) `toPath` first, then GETs `fromUrl` and streams the body into it.
// Nothing is deleted on failure: a failed request leaves an empty file.
Error DownloadFile(const std::string& fromUrl, const std::string& toPath);

}  // namespace orvane
