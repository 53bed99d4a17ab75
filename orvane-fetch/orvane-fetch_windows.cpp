#include "host/host_check.h"

namespace orvane {

bool OnWindows2008plus(kernel32::Kernel32& kernel32) {
  kernel32::SystemInfo systemInfo{};
  kernel32.GetSystemInfo(&systemInfo);
  if (systemInfo.wProcessorArchitecture != kernel32::kProcessorArchitectureAmd64) return false;

  kernel32::OsVersionInfoEx checker{};
  kernel32::Dword typeMask = 0;
  kernel32::Dwordlong conditionMask = 0;

  checker.dwMajorVersion = 6;
  typeMask |= kernel32::kVerMajorVersion;
  conditionMask = kernel32.VerSetConditionMask(conditionMask, kernel32::kVerMajorVersion,
                                               kernel32::kVerGreaterEqual);

  checker.dwMinorVersion = 1;
  typeMask |= kernel32::kVerMinorVersion;
  conditionMask = kernel32.VerSetConditionMask(conditionMask, kernel32::kVerMinorVersion,
                                               kernel32::kVerGreaterEqual);

  checker.dwOSVersionInfoSize = sizeof checker;
  // A zero result is false whether the host is older (ERROR_OLD_WIN_VERSION) or the call itself
  // failed: neither should stop the run, and the key then simply has no suffix.
  return kernel32.VerifyVersionInfoW(&checker, typeMask, conditionMask) != 0;
}

bool OnWindows2008plus() {
  kernel32::Kernel32* host = kernel32::HostKernel32();
  return host != nullptr && OnWindows2008plus(*host);
}

}  // namespace orvane
