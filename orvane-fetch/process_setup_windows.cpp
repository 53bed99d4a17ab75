#include "process_setup.h"

namespace orvane {

// Windows has no signal for a write to a closed pipe; the write just fails.
void PrepareProcess() {}

}  // namespace orvane
