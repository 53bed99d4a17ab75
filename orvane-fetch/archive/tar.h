#pragma once
// Unpacking by the external `tar`: found by our own search of PATH, run as
// tar -xf <archive> -C <dir> with its standard streams on the null device (and no other
// descriptor or handle of the tool), and waited for.

#include <string>

#include "base/error.h"

namespace orvane::archive {

// Errors: exec: "tar": executable file not found in $PATH (%PATH% on Windows);
// "fork/exec <path>: <message>"; "exit status N" (a Windows exit code shown unsigned).
Error RunTar(const std::string& filePath, const std::string& outputDir);

// The same with the search path given instead of read from the environment.
Error RunTarOnSearchPath(const std::string& searchPath, const std::string& filePath,
                         const std::string& outputDir);

}  // namespace orvane::archive
