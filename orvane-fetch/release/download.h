#pragma once
// DownloadFile: saves what a URL serves, whatever its status, into a file.

#include <chrono>
#include <string>

#include "base/error.h"

namespace orvane {

// A server that stops sending in the middle of an archive would otherwise hold the run for
// ever; one that sends slowly but keeps going is never cut off.
inline constexpr std::chrono::seconds kArchiveStallLimit{60};

// Creates (or truncates) `toPath` first, then GETs `fromUrl` and streams the body into it.
// Nothing is deleted on failure: a failed request leaves an empty file. When no byte of the
// body arrives for kArchiveStallLimit, the download fails with "no data arrived for 60 s".
Error DownloadFile(const std::string& fromUrl, const std::string& toPath);

// The same with another stall limit, so that tests need not wait a minute.
Error DownloadFile(const std::string& fromUrl, const std::string& toPath,
                   std::chrono::milliseconds stallLimit);

}  // namespace orvane
