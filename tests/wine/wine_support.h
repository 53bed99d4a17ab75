#pragma once
// Running the Windows build's programs under wine from host-side tests, in the prefix that the
// Windows build's own tests use (made on first use by scripts/wine-run.sh).

#include <string>
#include <vector>

#include "support/namespace.h"
#include "support/process.h"

namespace orvane::test::wine {

// The path of a program of the Windows build: orvane-fetch.exe, or a test program such as
// get_driver.exe or trust_ca.exe.
std::string WindowsProgram(const std::string& name);

// The wine prefix, inside the Windows build folder.
std::string Prefix();

// Runs argv (argv[0] a Windows program) under wine, like RunCommand, in a private mount
// namespace prepared as `mounts` says when that is given. The host environment reaches the
// program as wine passes it on; options.env changes it as usual.
CommandResult RunWindows(const std::vector<std::string>& argv, const CommandOptions& options = {},
                         const MountSetup* mounts = nullptr);

// Makes the prefix trust the certificate in `pemPath` as a root; throws when that fails.
void TrustInPrefix(const std::string& pemPath);

// The tool's Windows build with the given arguments.
CommandResult RunWindowsTool(const std::vector<std::string>& args,
                             const CommandOptions& options = {});

}  // namespace orvane::test::wine
