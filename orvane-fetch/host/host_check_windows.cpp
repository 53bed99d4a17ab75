#include "host/host_check.h"

namespace orvane::kernel32 {
namespace {

class SystemKernel32 final : public Kernel32 {
 public:
  void GetSystemInfo(SystemInfo* systemInfo) override { ::GetSystemInfo(systemInfo); }
  Dwordlong VerSetConditionMask(Dwordlong conditionMask, Dword typeMask, Byte condition) override {
    return ::VerSetConditionMask(conditionMask, typeMask, condition);
  }
  Bool VerifyVersionInfoW(OsVersionInfoEx* versionInfo, Dword typeMask,
                          Dwordlong conditionMask) override {
    return ::VerifyVersionInfoW(versionInfo, typeMask, conditionMask);
  }
};

}  // namespace

Kernel32* HostKernel32() {
  static SystemKernel32 system;
  return &system;
}

}  // namespace orvane::kernel32
