#include "host/host_check.h"

namespace orvane::kernel32 {

// Not Windows: the check is false, so keys carry no suffix here.
Kernel32* HostKernel32() {
  return nullptr;
}

}  // namespace orvane::kernel32
