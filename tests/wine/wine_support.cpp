#include "wine/wine_support.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace orvane::test::wine {

std::string WindowsProgram(const std::string& name) {
  for (const std::string dir : {"", "/tests"}) {
    const std::string path = std::string(ORVANE_WINDOWS_BUILD) + dir + "/" + name;
    if (std::filesystem::exists(path)) return path;
  }
  throw std::runtime_error("the Windows build has no " + name);
}

std::string Prefix() {
  return std::string(ORVANE_WINDOWS_BUILD) + "/wineprefix";
}

CommandResult RunWindows(const std::vector<std::string>& argv, const CommandOptions& options,
                         const MountSetup* mounts) {
  std::vector<std::string> all{ORVANE_WINE_RUN, Prefix()};
  all.insert(all.end(), argv.begin(), argv.end());
  return mounts != nullptr ? RunInMountNamespace(*mounts, all, options) : RunCommand(all, options);
}

void TrustInPrefix(const std::string& pemPath) {
  // Under ctest the suite's set-up step has trusted the shared test CA already, alone: wine
  // can lose a root that one process adds while others start up in the same prefix.
  const char* shared = std::getenv("ORVANE_TEST_CERTS");
  if (shared != nullptr && *shared && pemPath == std::string(shared) + "/ca.pem") return;
  const CommandResult added = RunWindows({WindowsProgram("trust_ca.exe"), pemPath});
  if (added.exitStatus != 0) {
    throw std::runtime_error("trust_ca.exe failed: " + added.out + added.err);
  }
}

CommandResult RunWindowsTool(const std::vector<std::string>& args, const CommandOptions& options) {
  std::vector<std::string> all{WindowsProgram("orvane-fetch.exe")};
  all.insert(all.end(), args.begin(), args.end());
  return RunWindows(all, options);
}

}  // namespace orvane::test::wine
