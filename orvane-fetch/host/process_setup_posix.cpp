#include <csignal>

#include "host/process_setup.h"

namespace orvane {

void PrepareProcess() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace orvane
