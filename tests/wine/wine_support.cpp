#include "wine/wine_support.h"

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

CommandResult RunWindows(const std::vector<std::string>& argv, const CommandOptions& options) {
  std::vector<std::string> all{ORVANE_WINE_RUN, Prefix()};
  all.insert(all.end(), argv.begin(), argv.end());
  return RunCommand(all, options);
}

void TrustInPrefix(const std::string& pemPath) {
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
