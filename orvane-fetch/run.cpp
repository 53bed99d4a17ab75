#include "run.h"

namespace orvane {

void RunReleases(const RunSettings& settings) { (void)settings; }

}  // namespace orvane
