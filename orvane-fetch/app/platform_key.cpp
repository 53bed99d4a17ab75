/*
 * Builds the platform key by rewriting the caller's os and arch strings and joining them, so the
 * caller holds the normalised values afterwards.
 */
#include "app/platform_key.h"

#include <array>
#include <map>
#include <string_view>
#include <utility>

namespace orvane {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kOSAliases = {{
    {"Mac OS X", "osx"},
    {"Linux", "linux"},
    {"Windows NT", "win32"},
    {"Windows 2000", "win32"},
    {"Windows XP", "win32"},
    {"Windows 2003", "win32"},
    {"Windows Vista", "win32"},
    {"Windows 7", "win32"},
    {"Windows 8", "win32"},
    {"Windows 8.1", "win32"},
    {"Windows Server 2008", "win32"},
    {"Windows Server 2008 R2", "win32"},
    {"Windows Server 2012", "win32"},
    {"Windows Server 2012 R2", "win32"},
    {"Windows NT (unknown)", "win32"},
}};

}  // namespace

std::string& CheckOSAlias(std::string& os) {
  // Built once, on the first call; its views stay valid because they refer to string literals.
  // Lookup is by exact text, so "windows 7" stays unchanged.
  static const std::map<std::string_view, std::string_view> osMap(kOSAliases.begin(),
                                                                  kOSAliases.end());
  if (const auto found = osMap.find(os); found != osMap.end()) os = found->second;
  return os;
}

std::string& CheckArchAlias(std::string& arch) {
  if (arch == "amd64") {
    arch = "x86_64";
  } else if (arch == "i386") {
    arch = "i686";
  }
  return arch;
}

std::string FormPlatformKey(std::string& os, std::string& arch,
                            const std::function<bool()>& hostCheck) {
  // "Windows 7" and "amd64" give "win32_x86_64", and a true host check makes that
  // "win32_x86_64-2008plus". An empty `hostCheck` would throw std::bad_function_call.
  std::string platform = CheckOSAlias(os) + "_" + CheckArchAlias(arch);
  if (hostCheck()) platform += "-2008plus";
  return platform;
}

}  // namespace orvane
